/*
 * Turns new signal values into sendValue() or sendBytes() calls on the target. Integers reach
 * sendNumber() as 64 raw bits, and the width found for the signal's type decides how many bytes
 * travel; floats are sent as their bit pattern. A number that comes through the wrong overload for
 * the signal's type is dropped without a message.
 */
#include "PProtocol_Bb_PortIn.h"

#include "DataItem.h"
#include "PProtocol_Bb_Core.h"
#include "PProtocol_Bb_Target.h"

#include <cstring>

PProtocol_Bb_PortIn::PProtocol_Bb_PortIn(PProtocol_Bb_Core* core, PProtocol_Bb_Target* target, Signal_PortIn* port)
    : Plugin_Protocol_PortIn(core, port)
    , core(core)
    , target(target)
{
}

PProtocol_Bb_PortIn::~PProtocol_Bb_PortIn() = default;

bool PProtocol_Bb_PortIn::valueLayout(int typeId, int* width, int* typeCode)
{
    static const struct
    {
        int typeId;
        int width;
        int code;
    } layouts[] = {
        {DataItem::TypeId_uint8, 1, 0},    {DataItem::TypeId_sint8, 1, 1},    {DataItem::TypeId_uint16, 2, 2},
        {DataItem::TypeId_sint16, 2, 3},   {DataItem::TypeId_uint32, 4, 4},   {DataItem::TypeId_sint32, 4, 5},
        {DataItem::TypeId_uint64, 8, 6},   {DataItem::TypeId_sint64, 8, 7},   {DataItem::TypeId_float, 4, 8},
        {DataItem::TypeId_bit, 8, 10},     {DataItem::TypeId_bitfield, 8, 11}, {DataItem::TypeId_register, 8, 12},
    };
    // On false the two outputs are left untouched, so the caller has to test the result.
    for (const auto& layout : layouts) {
        if (layout.typeId == typeId) {
            *width = layout.width;
            *typeCode = layout.code;
            return true;
        }
    }
    return false;
}

void PProtocol_Bb_PortIn::sendNumber(quint64 bits)
{
    DataItem* signal = getSignal();
    int width = 0;
    int code = 0;
    // Float is refused although the table lists it: integer bits under code 8 would be read as a
    // float.
    if (!signal || !target || signal->typeId == DataItem::TypeId_float || !valueLayout(signal->typeId, &width, &code))
        return;
    target->sendValue(bits, width, code);
}

void PProtocol_Bb_PortIn::setValue(quint64 value)
{
    sendNumber(value);
}

void PProtocol_Bb_PortIn::setValue(qint64 value)
{
    // For -2 on a sint16 signal the low bytes FE FF are sent.
    sendNumber(quint64(value));
}

void PProtocol_Bb_PortIn::setValue(float value)
{
    DataItem* signal = getSignal();
    if (!signal || !target || signal->typeId != DataItem::TypeId_float)
        return;
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    target->sendValue(bits, 4, 8);
}

void PProtocol_Bb_PortIn::setValue(QByteArray& bytes)
{
    if (target)
        target->sendBytes(bytes);
}

void PProtocol_Bb_PortIn::sendGetRequest()
{
}
