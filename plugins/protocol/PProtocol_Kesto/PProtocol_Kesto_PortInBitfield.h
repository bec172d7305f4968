#ifndef PPROTOCOL_KESTO_PORTINBITFIELD_H
#define PPROTOCOL_KESTO_PORTINBITFIELD_H

#include "PProtocol_Kesto_PortIn.h"

// The input handler of a bitfield signal: the target knows whole registers
// only, so a new bitfield value writes its register's whole current value at
// the register's address, and a get request reads the register.
class PProtocol_Kesto_PortInBitfield : public PProtocol_Kesto_PortIn
{
public:
    PProtocol_Kesto_PortInBitfield(PProtocol_Kesto_Core* core, Signal_PortIn* port);
    ~PProtocol_Kesto_PortInBitfield() override;

    using PProtocol_Kesto_PortIn::setValue;
    void setValue(quint64 value) override;
    void sendGetRequest() override;
};

#endif // PPROTOCOL_KESTO_PORTINBITFIELD_H
