/*
 * Supplies the 64-bit signed flavour of a signal: the base class holds the fields, and the Sint64
 * helper converts them on the way in from text and on the way out to variants. The constructor
 * must run first, since it gives the base class the type name, id and size that mark the item as
 * this type.
 */
#include "DataItemSint64.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Sint64;

const QString DataItemSint64::TYPE_NAME = QStringLiteral("sint64");

DataItemSint64::DataItemSint64()
    : DataItem(TYPE_NAME, TypeId_sint64, 64, false)
{
    // The same row switches as the other signed types use; the unsigned ones differ in the last
    // two, which they set to true.
    SignalValue::setPropertyRows(*this, true, false, true, true, true, false, false);
}

DataItemSint64::~DataItemSint64() = default;

Signal_PortIn* DataItemSint64::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInSint64(owner);
}

Signal_PortOut* DataItemSint64::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutSint64(owner);
}

unsigned int DataItemSint64::valueByteSize()
{
    return Sint64::width;
}

QVariant DataItemSint64::getValue()
{
    return Sint64::variant(currentValue.value());
}

void DataItemSint64::setMinimum(QString text)
{
    SignalValue::storeText<Sint64>(minValue, text);
}

QVariant DataItemSint64::getMinimum()
{
    return Sint64::variant(minValue.value());
}

void DataItemSint64::setMaximum(QString text)
{
    SignalValue::storeText<Sint64>(maxValue, text);
}

QVariant DataItemSint64::getMaximum()
{
    return Sint64::variant(maxValue.value());
}

void DataItemSint64::setDefault(QString text)
{
    SignalValue::storeText<Sint64>(defaultValue, text);
}

QVariant DataItemSint64::getDefault()
{
    return Sint64::variant(defaultValue.value());
}

QVariant DataItemSint64::getDisplayValue()
{
    // Takes the whole item, not just the current value, so the display can depend on the item's
    // other properties.
    return SignalValue::displayValue<Sint64>(*this, false);
}

DataItemSint64* DataItemSint64::createInstance()
{
    return new DataItemSint64;
}
