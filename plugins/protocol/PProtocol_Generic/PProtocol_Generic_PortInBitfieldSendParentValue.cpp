/*
 * Sends the parent signal's value instead of the bitfield's own, through the inherited text step
 * and its set template.
 */
#include "PProtocol_Generic_PortInBitfieldSendParentValue.h"

#include "DataItem.h"

PProtocol_Generic_PortInBitfieldSendParentValue::PProtocol_Generic_PortInBitfieldSendParentValue(
    PProtocol_Generic_Core* core, Signal_PortIn* port)
    : PProtocol_Generic_PortIn(core, port)
{
}

PProtocol_Generic_PortInBitfieldSendParentValue::~PProtocol_Generic_PortInBitfieldSendParentValue() = default;

// The argument is ignored: with a parent holding 5, any new bitfield value sends "5".
void PProtocol_Generic_PortInBitfieldSendParentValue::setValue(quint64)
{
    DataItem* signal = getSignal();
    DataItem* parent = signal ? signal->parentSignal : nullptr;
    if (!parent)
        return;
    // The whole register, all 64 bits of it.
    writeText(QString::number(parent->getValue().toULongLong(), 10));
}
