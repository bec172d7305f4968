/*
 * Creates PCAN devices that refer back to this plug-in and releases them with a plain delete, so
 * the caller must not use a device after handing it to deleteDevice.
 */
#include "PCom_Pcan.h"

#include "PCom_Pcan_Device.h"

Plugin_Com_Device* PCom_Pcan::createDevice(ComInterface* comInterface, QString kind)
{
    if (kind.isEmpty() || kind == QLatin1String("peakCan"))
        return new PCom_Pcan_Device(this, comInterface);
    return nullptr;
}

void PCom_Pcan::deleteDevice(Plugin_Com_Device* device)
{
    delete device;
}

QString PCom_Pcan::getPluginName()
{
    return QStringLiteral("PCom_Pcan");
}

void PCom_Pcan::createDevices(QList<Plugin_Com_Device*>& devices)
{
    devices.append(new PCom_Pcan_Device(this, nullptr));
}
