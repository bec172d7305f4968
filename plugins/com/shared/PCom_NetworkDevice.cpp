/*
 * Answers for a device from the system's interface list and from its kind, which is set at
 * construction and picks the resource folder.
 */
#include "PCom_NetworkDevice.h"

#include "PCom_Conventions.h"
#include "Plugin_Com_Port.h"

#include <QNetworkInterface>

PCom_NetworkDevice::PCom_NetworkDevice(PluginInterface_Com* plugin, ComInterface* comInterface, const QString& kind,
                                       const QString& displayName)
    : Plugin_Com_Device(plugin, comInterface)
    , kind(kind)
{
    this->displayName = displayName;
}

QStringList PCom_NetworkDevice::availablePorts()
{
    QStringList names;
    // Queried afresh on each call, so nothing here goes stale when an adapter changes.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
        names.append(networkInterface.humanReadableName());
    return names;
}

void PCom_NetworkDevice::deletePort(Plugin_Com_Port* port)
{
    // Destroyed at once; the caller's pointer dangles afterwards.
    delete port;
}

QString PCom_NetworkDevice::getDocPath() const
{
    return PCom_Conventions::docPath(kind);
}
