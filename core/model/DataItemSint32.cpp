/*
 * Supplies the 32-bit signed flavour of a signal by routing each stored value through the Sint32
 * helper. Minimum, maximum and default are separate base class fields, each with its own text
 * setter and variant getter, and the ports are built for the same type. Changing the value type
 * means changing the helper, ports, size and validator range together.
 */
#include "DataItemSint32.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Sint32;

const QString DataItemSint32::TYPE_NAME = QStringLiteral("sint32");

DataItemSint32::DataItemSint32()
    : DataItem(TYPE_NAME, TypeId_sint32, 32, false)
{
    SignalValue::setPropertyRows(*this, true, false, true, true, true, false, false);
    // The lower bound is written as a subtraction because 2147483648 does not fit a 32-bit int, so
    // negating that literal would give a wider type. The result is -2147483648.
    SignalValue::setLimitValidators<-2147483647 - 1, 2147483647>(*this);
}

DataItemSint32::~DataItemSint32() = default;

Signal_PortIn* DataItemSint32::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInSint32(owner);
}

Signal_PortOut* DataItemSint32::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutSint32(owner);
}

unsigned int DataItemSint32::valueByteSize()
{
    return Sint32::width;
}

QVariant DataItemSint32::getValue()
{
    return Sint32::variant(currentValue.value());
}

void DataItemSint32::setMinimum(QString text)
{
    SignalValue::storeText<Sint32>(minValue, text);
}

QVariant DataItemSint32::getMinimum()
{
    return Sint32::variant(minValue.value());
}

void DataItemSint32::setMaximum(QString text)
{
    SignalValue::storeText<Sint32>(maxValue, text);
}

QVariant DataItemSint32::getMaximum()
{
    return Sint32::variant(maxValue.value());
}

void DataItemSint32::setDefault(QString text)
{
    SignalValue::storeText<Sint32>(defaultValue, text);
}

QVariant DataItemSint32::getDefault()
{
    return Sint32::variant(defaultValue.value());
}

QVariant DataItemSint32::getDisplayValue()
{
    return SignalValue::displayValue<Sint32>(*this, false);
}

DataItemSint32* DataItemSint32::createInstance()
{
    // The new item has the constructor's settings only; limits, default and current value of this
    // one are not carried over.
    return new DataItemSint32;
}
