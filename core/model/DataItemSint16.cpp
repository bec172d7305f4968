/*
 * Binds the generic signal to the Sint16 helper, which turns text into stored values and stored
 * values into variants. The constructor fixes type name, type id and size, after which the getters
 * only read the base class fields and the setters only fill them. The current value is read here
 * but not written.
 */
#include "DataItemSint16.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Sint16;

const QString DataItemSint16::TYPE_NAME = QStringLiteral("sint16");

DataItemSint16::DataItemSint16()
    : DataItem(TYPE_NAME, TypeId_sint16, 16, false)
{
    SignalValue::setPropertyRows(*this, true, false, true, true, true, false, false);
    // The range of 16 bits in two's complement: -2^15 is -32768 and 2^15 - 1 is 32767. It has to
    // agree with the 16 given to the base class.
    SignalValue::setLimitValidators<-32768, 32767>(*this);
}

DataItemSint16::~DataItemSint16() = default;

Signal_PortIn* DataItemSint16::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInSint16(owner);
}

Signal_PortOut* DataItemSint16::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutSint16(owner);
}

unsigned int DataItemSint16::valueByteSize()
{
    return Sint16::width;
}

QVariant DataItemSint16::getValue()
{
    return Sint16::variant(currentValue.value());
}

void DataItemSint16::setMinimum(QString text)
{
    // The helper sees just this field and the text, so minimum and maximum can be set in either
    // order.
    SignalValue::storeText<Sint16>(minValue, text);
}

QVariant DataItemSint16::getMinimum()
{
    return Sint16::variant(minValue.value());
}

void DataItemSint16::setMaximum(QString text)
{
    SignalValue::storeText<Sint16>(maxValue, text);
}

QVariant DataItemSint16::getMaximum()
{
    return Sint16::variant(maxValue.value());
}

void DataItemSint16::setDefault(QString text)
{
    SignalValue::storeText<Sint16>(defaultValue, text);
}

QVariant DataItemSint16::getDefault()
{
    return Sint16::variant(defaultValue.value());
}

QVariant DataItemSint16::getDisplayValue()
{
    return SignalValue::displayValue<Sint16>(*this, false);
}

DataItemSint16* DataItemSint16::createInstance()
{
    return new DataItemSint16;
}
