#ifndef PPROTOCOL_KESTO_PORTINREGISTER_H
#define PPROTOCOL_KESTO_PORTINREGISTER_H

#include "PProtocol_Kesto_PortIn.h"

// The input handler of a register signal: a new value becomes a register
// write at the register's address, a get request a register read.
class PProtocol_Kesto_PortInRegister : public PProtocol_Kesto_PortIn
{
public:
    PProtocol_Kesto_PortInRegister(PProtocol_Kesto_Core* core, Signal_PortIn* port);
    ~PProtocol_Kesto_PortInRegister() override;

    using PProtocol_Kesto_PortIn::setValue;
    void setValue(quint64 value) override;
    void sendGetRequest() override;
};

#endif // PPROTOCOL_KESTO_PORTINREGISTER_H
