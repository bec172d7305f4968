/*
 * Ties a signal to the Uint16 helper for text input, variant output and display, and to ports of
 * the same type. Unlike the signed types, it sets an enumeration column mask and asks for the
 * display variant that the signed types turn off. Limits and default are stored independently in
 * base class fields.
 */
#include "DataItemUint16.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Uint16;

const QString DataItemUint16::TYPE_NAME = QStringLiteral("uint16");

DataItemUint16::DataItemUint16()
    : DataItem(TYPE_NAME, TypeId_uint16, 16, false)
{
    SignalValue::setPropertyRows(*this, true, false, true, true, true, true, true);
    // Sixteen bits without a sign reach 2^16 - 1, which is 65535, so -1 and 65536 both lie
    // outside.
    SignalValue::setLimitValidators<0, 65535>(*this);
    enumColumnMask = 23;
}

DataItemUint16::~DataItemUint16() = default;

Signal_PortIn* DataItemUint16::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInUint16(owner);
}

Signal_PortOut* DataItemUint16::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutUint16(owner);
}

unsigned int DataItemUint16::valueByteSize()
{
    return Uint16::width;
}

QVariant DataItemUint16::getValue()
{
    return Uint16::variant(currentValue.value());
}

void DataItemUint16::setMinimum(QString text)
{
    SignalValue::storeText<Uint16>(minValue, text);
}

QVariant DataItemUint16::getMinimum()
{
    return Uint16::variant(minValue.value());
}

void DataItemUint16::setMaximum(QString text)
{
    SignalValue::storeText<Uint16>(maxValue, text);
}

QVariant DataItemUint16::getMaximum()
{
    return Uint16::variant(maxValue.value());
}

void DataItemUint16::setDefault(QString text)
{
    // Changes the default alone; the current value is a separate field and stays as it is.
    SignalValue::storeText<Uint16>(defaultValue, text);
}

QVariant DataItemUint16::getDefault()
{
    return Uint16::variant(defaultValue.value());
}

QVariant DataItemUint16::getDisplayValue()
{
    return SignalValue::displayValue<Uint16>(*this, true);
}

DataItemUint16* DataItemUint16::createInstance()
{
    return new DataItemUint16;
}
