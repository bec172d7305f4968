/*
 * Keeps the name of one Qt CAN plug-in for the ports made here and lists the adapters found
 * through it. A port sets the name when its "interface" row is written, then calls availablePorts
 * again to refill its "device" choices.
 */
#include "PCom_CanBus_Device.h"

#include "PCom_CanBus_Port.h"
#include "PCom_Conventions.h"

#include <QCanBus>
#include <QCanBusDeviceInfo>

PCom_CanBus_Device::PCom_CanBus_Device(PluginInterface_Com* plugin, ComInterface* comInterface)
    : Plugin_Com_Device(plugin, comInterface)
{
    displayName = QStringLiteral("CAN bus");
}

PCom_CanBus_Device::~PCom_CanBus_Device() = default;

bool PCom_CanBus_Device::setCanPlugin(QString name)
{
    // Stored unchecked; an unknown name only shows when Qt is next asked for it.
    canPluginName = std::move(name);
    return true;
}

QStringList PCom_CanBus_Device::availablePorts()
{
    QStringList names;
    if (canPluginName.isEmpty())
        return names;
    QString errorText;
    const QList<QCanBusDeviceInfo> devices = QCanBus::instance()->availableDevices(canPluginName, &errorText);
    // An error does not end the listing: names returned beside it are still offered.
    if (!errorText.isEmpty())
        Plugin_Com_Device::log(QvLog_Interface::Type_error, QStringLiteral("PCom_CanBus_Device: %1").arg(errorText));
    for (const QCanBusDeviceInfo& info : devices)
        names.append(info.name());
    return names;
}

Plugin_Com_Port* PCom_CanBus_Device::createPort()
{
    return new PCom_CanBus_Port(this);
}

void PCom_CanBus_Device::deletePort(Plugin_Com_Port* port)
{
    delete port;
}

QString PCom_CanBus_Device::getDocPath() const
{
    return PCom_Conventions::docPath(QStringLiteral("canBus"));
}

QString PCom_CanBus_Device::getChildPropertyDoc(const Version& version)
{
    // The port's constructor calls availablePorts on this device, so asking for help can also log
    // Qt's error.
    PCom_CanBus_Port port(this);
    return port.getPropertyDoc(version, QStringLiteral("Port object"));
}
