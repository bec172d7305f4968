/*
 * Makes a signal hold an 8-bit signed value by choosing the Sint8 helper, the matching ports and
 * the allowed range. Text given to a setter is converted before it is stored, and a getter
 * converts the stored field to a variant on each call, so no converted copy has to be kept in
 * step.
 */
#include "DataItemSint8.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Sint8;

const QString DataItemSint8::TYPE_NAME = QStringLiteral("sint8");

DataItemSint8::DataItemSint8()
    : DataItem(TYPE_NAME, TypeId_sint8, 8, false)
{
    SignalValue::setPropertyRows(*this, true, false, true, true, true, false, false);
    // Eight bits in two's complement run from -2^7, which is -128, to 2^7 - 1, which is 127; 128
    // is already outside.
    SignalValue::setLimitValidators<-128, 127>(*this);
}

DataItemSint8::~DataItemSint8() = default;

Signal_PortIn* DataItemSint8::createInputPort(Signal_PortOwner* owner)
{
    // Only the owner is passed on. This item keeps no pointer to the new port.
    return new Signal_PortInSint8(owner);
}

Signal_PortOut* DataItemSint8::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutSint8(owner);
}

unsigned int DataItemSint8::valueByteSize()
{
    return Sint8::width;
}

QVariant DataItemSint8::getValue()
{
    return Sint8::variant(currentValue.value());
}

void DataItemSint8::setMinimum(QString text)
{
    SignalValue::storeText<Sint8>(minValue, text);
}

QVariant DataItemSint8::getMinimum()
{
    return Sint8::variant(minValue.value());
}

void DataItemSint8::setMaximum(QString text)
{
    SignalValue::storeText<Sint8>(maxValue, text);
}

QVariant DataItemSint8::getMaximum()
{
    return Sint8::variant(maxValue.value());
}

void DataItemSint8::setDefault(QString text)
{
    SignalValue::storeText<Sint8>(defaultValue, text);
}

QVariant DataItemSint8::getDefault()
{
    return Sint8::variant(defaultValue.value());
}

QVariant DataItemSint8::getDisplayValue()
{
    return SignalValue::displayValue<Sint8>(*this, false);
}

DataItemSint8* DataItemSint8::createInstance()
{
    return new DataItemSint8;
}
