#ifndef PPROTOCOL_GENERIC_PORTINBITFIELDSENDPARENTVALUE_H
#define PPROTOCOL_GENERIC_PORTINBITFIELDSENDPARENTVALUE_H

#include "PProtocol_Generic_PortIn.h"

// The input handler of a bitfield whose target sends the whole register: a
// new bitfield value sends the register's current value (all 64 bits).
class PProtocol_Generic_PortInBitfieldSendParentValue : public PProtocol_Generic_PortIn
{
public:
    PProtocol_Generic_PortInBitfieldSendParentValue(PProtocol_Generic_Core* core, Signal_PortIn* port);
    ~PProtocol_Generic_PortInBitfieldSendParentValue() override;

    using PProtocol_Generic_PortIn::setValue;
    void setValue(quint64 value) override;
};

#endif // PPROTOCOL_GENERIC_PORTINBITFIELDSENDPARENTVALUE_H
