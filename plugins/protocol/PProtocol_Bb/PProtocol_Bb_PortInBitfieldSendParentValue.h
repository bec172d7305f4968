#ifndef PPROTOCOL_BB_PORTINBITFIELDSENDPARENTVALUE_H
#define PPROTOCOL_BB_PORTINBITFIELDSENDPARENTVALUE_H

#include "PProtocol_Bb_PortIn.h"

// The input handler of a bitfield whose target sends the whole register: a
// new bitfield value sends the register's current 64-bit value as a value
// message of type code 12 (register).
class PProtocol_Bb_PortInBitfieldSendParentValue : public PProtocol_Bb_PortIn
{
public:
    PProtocol_Bb_PortInBitfieldSendParentValue(PProtocol_Bb_Core* core, PProtocol_Bb_Target* target,
                                               Signal_PortIn* port);
    ~PProtocol_Bb_PortInBitfieldSendParentValue() override;

    using PProtocol_Bb_PortIn::setValue;
    void setValue(quint64 value) override;
};

#endif // PPROTOCOL_BB_PORTINBITFIELDSENDPARENTVALUE_H
