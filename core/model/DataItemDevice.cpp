#include "DataItemDevice.h"

const QString DataItemDevice::TYPE_NAME = QStringLiteral("device");

DataItemDevice::DataItemDevice()
    : DataItemContainer(TYPE_NAME, TypeId_device)
{
}

DataItemDevice::~DataItemDevice() = default;

quint64 DataItemDevice::address()
{
    return offset;
}

DataItemDevice* DataItemDevice::createInstance()
{
    return new DataItemDevice;
}
