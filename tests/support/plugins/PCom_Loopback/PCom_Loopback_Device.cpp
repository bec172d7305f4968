/*
 * Hands the kind string it was built with to each port it creates. Ports come from new in
 * createPort, and deletePort destroys them, so no list of them is kept.
 */
#include "PCom_Loopback_Device.h"

#include "PCom_Loopback_Port.h"

PCom_Loopback_Device::PCom_Loopback_Device(PluginInterface_Com* plugin, ComInterface* comInterface, QString kind)
    : Plugin_Com_Device(plugin, comInterface)
    , kind(std::move(kind))
{
}

QString PCom_Loopback_Device::getTreeItemUniqueId() const
{
    return kind;
}

QStringList PCom_Loopback_Device::availablePorts()
{
    return {QStringLiteral("loop0")};
}

Plugin_Com_Port* PCom_Loopback_Device::createPort()
{
    return new PCom_Loopback_Port(this, kind);
}

void PCom_Loopback_Device::deletePort(Plugin_Com_Port* port)
{
    delete port;
}
