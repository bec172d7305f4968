/*
 * Maps a kind text to a newly made device and deletes devices handed back. The kinds are spelled
 * out twice, as comparisons in createDevice and as templates in createDevices, so a new kind has
 * to be added to both.
 */
#include "PCom_Basic.h"

#include "PCom_CanBus_Device.h"
#include "PCom_Com_Device.h"
#include "PCom_TcpClient_Device.h"
#include "PCom_TcpServer_Device.h"
#include "PCom_UdpClient_Device.h"

Plugin_Com_Device* PCom_Basic::createDevice(ComInterface* comInterface, QString kind)
{
    // An empty text ends here, so null is left for non-empty texts that match no branch, such as
    // "CANBUS".
    if (kind.isEmpty() || kind == QLatin1String("com"))
        return new PCom_Com_Device(this, comInterface);
    if (kind == QLatin1String("canBus"))
        return new PCom_CanBus_Device(this, comInterface);
    if (kind == QLatin1String("tcpServer"))
        return new PCom_TcpServer_Device(this, comInterface);
    if (kind == QLatin1String("tcpClient"))
        return new PCom_TcpClient_Device(this, comInterface);
    if (kind == QLatin1String("udpClient"))
        return new PCom_UdpClient_Device(this, comInterface);
    return nullptr;
}

void PCom_Basic::deleteDevice(Plugin_Com_Device* device)
{
    delete device;
}

QString PCom_Basic::getPluginName()
{
    return QStringLiteral("PCom_Basic");
}

void PCom_Basic::createDevices(QList<Plugin_Com_Device*>& devices)
{
    // The list is only appended to: entries already in it stay, ahead of these.
    devices.append(new PCom_Com_Device(this, nullptr));
    devices.append(new PCom_CanBus_Device(this, nullptr));
    devices.append(new PCom_TcpServer_Device(this, nullptr));
    devices.append(new PCom_TcpClient_Device(this, nullptr));
    devices.append(new PCom_UdpClient_Device(this, nullptr));
}
