#ifndef PPROTOCOL_BB_PORTIN_H
#define PPROTOCOL_BB_PORTIN_H

#include "Plugin_Protocol_PortIn.h"

class PProtocol_Bb_Core;
class PProtocol_Bb_Target;

// The input handler of a signal that a Bb target sends: a number becomes a
// value message (id 0x1000) with the type code of the signal, a byte array
// a byte-stream message; the target sends it or queues it. Get requests
// mean nothing on this link.
class PProtocol_Bb_PortIn : public Plugin_Protocol_PortIn
{
public:
    PProtocol_Bb_PortIn(PProtocol_Bb_Core* core, PProtocol_Bb_Target* target, Signal_PortIn* port);
    ~PProtocol_Bb_PortIn() override;

    void setValue(quint64 value) override;
    void setValue(qint64 value) override;
    // Float signals only: IEEE single precision, type code 8.
    void setValue(float value) override;
    void setValue(QByteArray& bytes) override;
    void sendGetRequest() override;

    PProtocol_Bb_Target* getTarget() const { return target; }

    // Width in bytes and type code of a value of the signal type; false for
    // a type that travels as no single value.
    static bool valueLayout(int typeId, int* width, int* typeCode);

private:
    void sendNumber(quint64 bits);

    PProtocol_Bb_Core* core;
    PProtocol_Bb_Target* target;
};

#endif // PPROTOCOL_BB_PORTIN_H
