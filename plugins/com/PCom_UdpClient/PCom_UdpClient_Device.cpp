/*
 * Registers the UDP client kind with the base class and makes its ports; the property help is read
 * from a short-lived port, so no socket is bound for it.
 */
#include "PCom_UdpClient_Device.h"

#include "PCom_UdpClient_Port.h"

PCom_UdpClient_Device::PCom_UdpClient_Device(PluginInterface_Com* plugin, ComInterface* comInterface)
    : PCom_NetworkDevice(plugin, comInterface, QStringLiteral("udpClient"), QStringLiteral("Ethernet UDP client"))
{
}

Plugin_Com_Port* PCom_UdpClient_Device::createPort()
{
    return new PCom_UdpClient_Port(this);
}

QString PCom_UdpClient_Device::getChildPropertyDoc(const Version& version)
{
    PCom_UdpClient_Port port(this);
    return port.getPropertyDoc(version, QStringLiteral("Port object"));
}
