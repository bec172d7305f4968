/*
 * Makes a signal hold an 8-bit unsigned value through the Uint8 helper, with ports of the same
 * type and an enumeration column mask like the wider unsigned types have. Text flows through the
 * setters into base class fields, and the getters turn those fields into variants without changing
 * them.
 */
#include "DataItemUint8.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Uint8;

const QString DataItemUint8::TYPE_NAME = QStringLiteral("uint8");

DataItemUint8::DataItemUint8()
    : DataItem(TYPE_NAME, TypeId_uint8, 8, false)
{
    SignalValue::setPropertyRows(*this, true, false, true, true, true, true, true);
    // Eight bits without a sign end at 2^8 - 1, which is 255. A wider range here would admit
    // numbers such as 256 that need a ninth bit.
    SignalValue::setLimitValidators<0, 255>(*this);
    enumColumnMask = 23;
}

DataItemUint8::~DataItemUint8() = default;

Signal_PortIn* DataItemUint8::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInUint8(owner);
}

Signal_PortOut* DataItemUint8::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutUint8(owner);
}

unsigned int DataItemUint8::valueByteSize()
{
    // Taken from the same helper that converts the values, so the reported size and the
    // conversions change together.
    return Uint8::width;
}

QVariant DataItemUint8::getValue()
{
    return Uint8::variant(currentValue.value());
}

void DataItemUint8::setMinimum(QString text)
{
    SignalValue::storeText<Uint8>(minValue, text);
}

QVariant DataItemUint8::getMinimum()
{
    return Uint8::variant(minValue.value());
}

void DataItemUint8::setMaximum(QString text)
{
    SignalValue::storeText<Uint8>(maxValue, text);
}

QVariant DataItemUint8::getMaximum()
{
    return Uint8::variant(maxValue.value());
}

void DataItemUint8::setDefault(QString text)
{
    SignalValue::storeText<Uint8>(defaultValue, text);
}

QVariant DataItemUint8::getDefault()
{
    return Uint8::variant(defaultValue.value());
}

QVariant DataItemUint8::getDisplayValue()
{
    return SignalValue::displayValue<Uint8>(*this, true);
}

DataItemUint8* DataItemUint8::createInstance()
{
    // Allocates without a parent or any copied settings, so the caller has to take charge of the
    // result.
    return new DataItemUint8;
}
