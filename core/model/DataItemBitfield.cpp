#include "DataItemBitfield.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Unsigned64;

const QString DataItemBitfield::TYPE_NAME = QStringLiteral("bitfield");

DataItemBitfield::DataItemBitfield()
    : DataItem(TYPE_NAME, TypeId_bitfield, 0, false)
{
    SignalValue::setPropertyRows(*this, false, true, true, true, false, true, true);
    SignalValue::setDataSizeValidator(*this);
    dataSizeExported = true;
    enumColumnMask = 23;
    offset = 0;
}

DataItemBitfield::~DataItemBitfield() = default;

DataItem* DataItemBitfield::registerParent() const
{
    return parentSignal && parentSignal->typeId == TypeId_register ? parentSignal : nullptr;
}

void DataItemBitfield::setDataSize(unsigned int bits)
{
    if (bits <= 64)
        dataSize = bits;
}

quint64 DataItemBitfield::address()
{
    return 0;
}

quint64 DataItemBitfield::lastAddress()
{
    return 0;
}

Signal_PortIn* DataItemBitfield::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInBitfield(owner);
}

Signal_PortOut* DataItemBitfield::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutBitfield(owner);
}

unsigned int DataItemBitfield::valueByteSize()
{
    return Unsigned64::width;
}

QVariant DataItemBitfield::getValue()
{
    return Unsigned64::variant(currentValue.value());
}

void DataItemBitfield::setMinimum(QString text)
{
    SignalValue::storeText<Unsigned64>(minValue, text);
}

QVariant DataItemBitfield::getMinimum()
{
    return Unsigned64::variant(minValue.value());
}

void DataItemBitfield::setMaximum(QString text)
{
    SignalValue::storeText<Unsigned64>(maxValue, text);
}

QVariant DataItemBitfield::getMaximum()
{
    return Unsigned64::variant(maxValue.value());
}

void DataItemBitfield::setDefault(QString text)
{
    SignalValue::storeText<Unsigned64>(defaultValue, text);
}

QVariant DataItemBitfield::getDefault()
{
    return Unsigned64::variant(defaultValue.value());
}

bool DataItemBitfield::hasAutoGet()
{
    if (DataItem::hasAutoGet())
        return true;
    DataItem* reg = registerParent();
    return reg && reg->hasAutoGet();
}

bool DataItemBitfield::isAutoGetEnabled()
{
    if (DataItem::hasAutoGet())
        return DataItem::isAutoGetEnabled();
    DataItem* reg = registerParent();
    return reg && reg->isAutoGetEnabled();
}

bool DataItemBitfield::setAutoGetEnabled(bool enabled)
{
    if (DataItem::hasAutoGet())
        return DataItem::setAutoGetEnabled(enabled);
    DataItem* reg = registerParent();
    return reg && reg->setAutoGetEnabled(enabled);
}

bool DataItemBitfield::sendGetRequest()
{
    if (DataItem::hasAutoGet())
        return DataItem::sendGetRequest();
    DataItem* reg = registerParent();
    return reg && reg->sendGetRequest();
}

QVariant DataItemBitfield::getDisplayValue()
{
    return SignalValue::displayValue<Unsigned64>(*this, true);
}

DataItemBitfield* DataItemBitfield::createInstance()
{
    return new DataItemBitfield;
}
