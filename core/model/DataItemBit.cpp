#include "DataItemBit.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Unsigned64;

const QString DataItemBit::TYPE_NAME = QStringLiteral("bit");

DataItemBit::DataItemBit()
    : DataItem(TYPE_NAME, TypeId_bit, 0, false)
{
    SignalValue::setPropertyRows(*this, false, true, true, true, false, true, true);
    enumColumnMask = 23;
    dataSizeExported = true;
}

DataItemBit::~DataItemBit() = default;

void DataItemBit::setDataSize(unsigned int bits)
{
    if (bits <= 64)
        dataSize = bits;
}

Signal_PortIn* DataItemBit::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInBit(owner);
}

Signal_PortOut* DataItemBit::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutBit(owner);
}

unsigned int DataItemBit::valueByteSize()
{
    return Unsigned64::width;
}

QVariant DataItemBit::getValue()
{
    return Unsigned64::variant(currentValue.value());
}

void DataItemBit::setMinimum(QString text)
{
    SignalValue::storeText<Unsigned64>(minValue, text);
}

QVariant DataItemBit::getMinimum()
{
    return Unsigned64::variant(minValue.value());
}

void DataItemBit::setMaximum(QString text)
{
    SignalValue::storeText<Unsigned64>(maxValue, text);
}

QVariant DataItemBit::getMaximum()
{
    return Unsigned64::variant(maxValue.value());
}

void DataItemBit::setDefault(QString text)
{
    SignalValue::storeText<Unsigned64>(defaultValue, text);
}

QVariant DataItemBit::getDefault()
{
    return Unsigned64::variant(defaultValue.value());
}

QVariant DataItemBit::getDisplayValue()
{
    return SignalValue::displayValue<Unsigned64>(*this, true);
}

DataItemBit* DataItemBit::createInstance()
{
    return new DataItemBit;
}
