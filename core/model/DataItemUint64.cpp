/*
 * Supplies the 64-bit unsigned flavour of a signal. It shares the Unsigned64 helper with the
 * register type, but has a fixed size of 64 bits and stores its minimum and maximum, where a
 * register derives them from its size. The base class fields hold the state, and each getter
 * converts anew.
 */
#include "DataItemUint64.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Unsigned64;

const QString DataItemUint64::TYPE_NAME = QStringLiteral("uint64");

DataItemUint64::DataItemUint64()
    : DataItem(TYPE_NAME, TypeId_uint64, 64, false)
{
    // Differs from a register's row switches in the first two and in the fifth and sixth, so the
    // two types are not interchangeable here despite the common helper.
    SignalValue::setPropertyRows(*this, true, false, true, true, true, true, true);
    enumColumnMask = 23;
}

DataItemUint64::~DataItemUint64() = default;

Signal_PortIn* DataItemUint64::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInUint64(owner);
}

Signal_PortOut* DataItemUint64::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutUint64(owner);
}

unsigned int DataItemUint64::valueByteSize()
{
    return Unsigned64::width;
}

QVariant DataItemUint64::getValue()
{
    return Unsigned64::variant(currentValue.value());
}

void DataItemUint64::setMinimum(QString text)
{
    // Really stores the limit, whereas a register drops the text it is given.
    SignalValue::storeText<Unsigned64>(minValue, text);
}

QVariant DataItemUint64::getMinimum()
{
    return Unsigned64::variant(minValue.value());
}

void DataItemUint64::setMaximum(QString text)
{
    SignalValue::storeText<Unsigned64>(maxValue, text);
}

QVariant DataItemUint64::getMaximum()
{
    return Unsigned64::variant(maxValue.value());
}

void DataItemUint64::setDefault(QString text)
{
    SignalValue::storeText<Unsigned64>(defaultValue, text);
}

QVariant DataItemUint64::getDefault()
{
    return Unsigned64::variant(defaultValue.value());
}

QVariant DataItemUint64::getDisplayValue()
{
    // Passes true like the other plain unsigned types; a register passes false with the same
    // helper.
    return SignalValue::displayValue<Unsigned64>(*this, true);
}

DataItemUint64* DataItemUint64::createInstance()
{
    return new DataItemUint64;
}
