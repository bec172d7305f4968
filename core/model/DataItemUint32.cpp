/*
 * Supplies the 32-bit unsigned flavour of a signal, with the Uint32 helper between the base class
 * fields and the outside world. Setters take text and getters give variants, so callers can treat
 * signals of different widths alike through the base class. Helper, ports and the size of 32 must
 * stay matched.
 */
#include "DataItemUint32.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Uint32;

const QString DataItemUint32::TYPE_NAME = QStringLiteral("uint32");

DataItemUint32::DataItemUint32()
    : DataItem(TYPE_NAME, TypeId_uint32, 32, false)
{
    // No limit validators are set in this constructor, unlike those of the 8-bit and 16-bit types.
    // The largest value here is 4294967295, above the range of a 32-bit int.
    SignalValue::setPropertyRows(*this, true, false, true, true, true, true, true);
    enumColumnMask = 23;
}

DataItemUint32::~DataItemUint32() = default;

Signal_PortIn* DataItemUint32::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInUint32(owner);
}

Signal_PortOut* DataItemUint32::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutUint32(owner);
}

unsigned int DataItemUint32::valueByteSize()
{
    return Uint32::width;
}

QVariant DataItemUint32::getValue()
{
    return Uint32::variant(currentValue.value());
}

void DataItemUint32::setMinimum(QString text)
{
    SignalValue::storeText<Uint32>(minValue, text);
}

QVariant DataItemUint32::getMinimum()
{
    return Uint32::variant(minValue.value());
}

void DataItemUint32::setMaximum(QString text)
{
    SignalValue::storeText<Uint32>(maxValue, text);
}

QVariant DataItemUint32::getMaximum()
{
    return Uint32::variant(maxValue.value());
}

void DataItemUint32::setDefault(QString text)
{
    SignalValue::storeText<Uint32>(defaultValue, text);
}

QVariant DataItemUint32::getDefault()
{
    return Uint32::variant(defaultValue.value());
}

QVariant DataItemUint32::getDisplayValue()
{
    return SignalValue::displayValue<Uint32>(*this, true);
}

DataItemUint32* DataItemUint32::createInstance()
{
    // A fresh item starts from the constructor's state, whatever has been set on this one.
    return new DataItemUint32;
}
