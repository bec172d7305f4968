#include "DataItemDevice.h"

#include "SignalValue.h"

const QString DataItemDevice::TYPE_NAME = QStringLiteral("device");

DataItemDevice::DataItemDevice()
    : DataItem(TYPE_NAME, TypeId_device, 0, true)
{
    hasValue = false;
    SignalValue::setPropertyRows(*this, false, false, true, false, false, false, false);
    acceptedChildTypes = SignalValue::containerChildTypes();
}

DataItemDevice::~DataItemDevice() = default;

quint64 DataItemDevice::address()
{
    return offset;
}

quint64 DataItemDevice::lastAddress()
{
    return lastAddressOfChildren(childSignals);
}

Signal_PortIn* DataItemDevice::createInputPort(Signal_PortOwner*)
{
    return nullptr;
}

Signal_PortOut* DataItemDevice::createOutputPort(Signal_PortOwner*)
{
    return nullptr;
}

unsigned int DataItemDevice::valueByteSize()
{
    return 0;
}

QVariant DataItemDevice::getValue()
{
    return QVariant(0);
}

void DataItemDevice::setMinimum(QString) {}

QVariant DataItemDevice::getMinimum()
{
    return QVariant();
}

void DataItemDevice::setMaximum(QString) {}

QVariant DataItemDevice::getMaximum()
{
    return QVariant();
}

void DataItemDevice::setDefault(QString) {}

QVariant DataItemDevice::getDefault()
{
    return QVariant();
}

QVariant DataItemDevice::getDisplayValue()
{
    return QVariant();
}

DataItem* DataItemDevice::findByAddress(unsigned int address)
{
    return findByAddressIn(childSignals, address);
}

DataItemDevice* DataItemDevice::createInstance()
{
    return new DataItemDevice;
}
