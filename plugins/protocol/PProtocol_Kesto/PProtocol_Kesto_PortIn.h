#ifndef PPROTOCOL_KESTO_PORTIN_H
#define PPROTOCOL_KESTO_PORTIN_H

#include "PProtocol_Generic_PortIn.h"

class PProtocol_Kesto_Core;

// The input handler of a plain signal that a Kesto core sends: values go out
// as text through the set template like the Generic port's, but wait behind
// an outstanding register request. A get request goes out at once.
class PProtocol_Kesto_PortIn : public PProtocol_Generic_PortIn
{
public:
    PProtocol_Kesto_PortIn(PProtocol_Kesto_Core* core, Signal_PortIn* port);
    ~PProtocol_Kesto_PortIn() override;

    using PProtocol_Generic_PortIn::setValue;
    void setValue(QByteArray& bytes) override;
    void writeText(const QString& text) override;

    PProtocol_Kesto_Core* getKestoCore() const { return kestoCore; }

private:
    PProtocol_Kesto_Core* kestoCore;
};

#endif // PPROTOCOL_KESTO_PORTIN_H
