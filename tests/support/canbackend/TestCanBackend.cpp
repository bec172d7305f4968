/*
 * Creates test CAN devices and lists their interfaces; both calls clear a supplied error text
 * first, since neither can fail here.
 */
#include "TestCanBackend.h"

#include "TestCanBus_Device.h"

QList<QCanBusDeviceInfo> TestCanBackend::availableDevices(QString* errorMessage) const
{
    if (errorMessage)
        errorMessage->clear();
    return TestCanBus_Device::interfaces();
}

QCanBusDevice* TestCanBackend::createDevice(const QString& interfaceName, QString* errorMessage) const
{
    if (errorMessage)
        errorMessage->clear();
    // Any name is accepted; a refusal comes later, when the device opens. The caller owns the
    // device.
    return new TestCanBus_Device(interfaceName);
}
