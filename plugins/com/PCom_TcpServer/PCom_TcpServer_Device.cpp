/*
 * Names the TCP server kind to the base class and makes its ports; the one built for the help text
 * lives only until getChildPropertyDoc() returns.
 */
#include "PCom_TcpServer_Device.h"

#include "PCom_TcpServer_Port.h"

PCom_TcpServer_Device::PCom_TcpServer_Device(PluginInterface_Com* plugin, ComInterface* comInterface)
    : PCom_NetworkDevice(plugin, comInterface, QStringLiteral("tcpServer"), QStringLiteral("Ethernet TCP server"))
{
}

Plugin_Com_Port* PCom_TcpServer_Device::createPort()
{
    return new PCom_TcpServer_Port(this);
}

QString PCom_TcpServer_Device::getChildPropertyDoc(const Version& version)
{
    PCom_TcpServer_Port port(this);
    return port.getPropertyDoc(version, QStringLiteral("Port object"));
}
