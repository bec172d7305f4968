#include "DataItemFloat.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Float32;

const QString DataItemFloat::TYPE_NAME = QStringLiteral("float");

DataItemFloat::DataItemFloat()
    : DataItem(TYPE_NAME, TypeId_float, 32, false)
{
    SignalValue::setPropertyRows(*this, true, false, true, true, true, false, false);
    SignalValue::setFloatLimitValidators(*this);
}

DataItemFloat::~DataItemFloat() = default;

Signal_PortIn* DataItemFloat::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInFloat(owner);
}

Signal_PortOut* DataItemFloat::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutFloat(owner);
}

unsigned int DataItemFloat::valueByteSize()
{
    return Float32::width;
}

QVariant DataItemFloat::getValue()
{
    return Float32::variant(currentValue.value());
}

void DataItemFloat::setMinimum(QString text)
{
    SignalValue::storeText<Float32>(minValue, text);
}

QVariant DataItemFloat::getMinimum()
{
    return Float32::variant(minValue.value());
}

void DataItemFloat::setMaximum(QString text)
{
    SignalValue::storeText<Float32>(maxValue, text);
}

QVariant DataItemFloat::getMaximum()
{
    return Float32::variant(maxValue.value());
}

void DataItemFloat::setDefault(QString text)
{
    SignalValue::storeText<Float32>(defaultValue, text);
}

QVariant DataItemFloat::getDefault()
{
    return Float32::variant(defaultValue.value());
}

QVariant DataItemFloat::getDisplayValue()
{
    return SignalValue::displayValue<Float32>(*this, false);
}

DataItemFloat* DataItemFloat::createInstance()
{
    return new DataItemFloat;
}
