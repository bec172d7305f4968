/*
 * Gives the base class the TCP client's kind and title and builds its ports: on the heap for use,
 * on the stack when only the property help is wanted.
 */
#include "PCom_TcpClient_Device.h"

#include "PCom_TcpClient_Port.h"

PCom_TcpClient_Device::PCom_TcpClient_Device(PluginInterface_Com* plugin, ComInterface* comInterface)
    : PCom_NetworkDevice(plugin, comInterface, QStringLiteral("tcpClient"), QStringLiteral("Ethernet TCP client"))
{
}

Plugin_Com_Port* PCom_TcpClient_Device::createPort()
{
    return new PCom_TcpClient_Port(this);
}

QString PCom_TcpClient_Device::getChildPropertyDoc(const Version& version)
{
    PCom_TcpClient_Port port(this);
    return port.getPropertyDoc(version, QStringLiteral("Port object"));
}
