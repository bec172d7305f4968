/*
 * Connects the generic device interface to PCAN: channel names come from PeakCanPortDevice, and
 * ports are heap objects that refer to this device and end in deletePort.
 */
#include "PCom_Pcan_Device.h"

#include "PCom_Pcan_Port.h"
#include "PeakCanPortDevice.h"

PCom_Pcan_Device::PCom_Pcan_Device(PluginInterface_Com* plugin, ComInterface* comInterface)
    : Plugin_Com_Device(plugin, comInterface)
{
    displayName = QStringLiteral("PEAK CAN");
}

PCom_Pcan_Device::~PCom_Pcan_Device() = default;

QStringList PCom_Pcan_Device::availablePorts()
{
    return PeakCanPortDevice::availableChannels();
}

Plugin_Com_Port* PCom_Pcan_Device::createPort()
{
    return new PCom_Pcan_Port(this);
}

void PCom_Pcan_Device::deletePort(Plugin_Com_Port* port)
{
    delete port;
}

QString PCom_Pcan_Device::getDocPath() const
{
    return QStringLiteral(":/PCom_Pcan/peakCan");
}

QString PCom_Pcan_Device::getChildPropertyDoc(const Version& version)
{
    // The port's constructor asks this device for its channels, so building the help also runs
    // availablePorts(); the port is destroyed on return.
    PCom_Pcan_Port port(this);
    return port.getPropertyDoc(version, QStringLiteral("Port object"));
}
