/*
 * Sends the parent signal's value in place of the bitfield's own, but only for unsigned updates;
 * the other overloads stay those of the base class.
 */
#include "PProtocol_Bb_PortInBitfieldSendParentValue.h"

#include "DataItem.h"
#include "PProtocol_Bb_Target.h"

PProtocol_Bb_PortInBitfieldSendParentValue::PProtocol_Bb_PortInBitfieldSendParentValue(PProtocol_Bb_Core* core,
                                                                                       PProtocol_Bb_Target* target,
                                                                                       Signal_PortIn* port)
    : PProtocol_Bb_PortIn(core, target, port)
{
}

PProtocol_Bb_PortInBitfieldSendParentValue::~PProtocol_Bb_PortInBitfieldSendParentValue() = default;

void PProtocol_Bb_PortInBitfieldSendParentValue::setValue(quint64)
{
    // The new bitfield value is ignored. Without a parent signal or a target nothing is sent.
    DataItem* signal = getSignal();
    DataItem* parent = signal ? signal->parentSignal : nullptr;
    if (!parent || !getTarget())
        return;
    getTarget()->sendValue(parent->getValue().toULongLong(), 8, 12);
}
