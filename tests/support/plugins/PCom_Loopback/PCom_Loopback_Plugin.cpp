/*
 * Makes loopback devices from a fixed list of two kinds, either one by name or one of each.
 */
#include "PCom_Loopback_Plugin.h"

#include "PCom_Loopback_Device.h"

namespace {
const QStringList kinds{QStringLiteral("loopbackId"), QStringLiteral("loopbackStream")};
}

Plugin_Com_Device* PCom_Loopback_Plugin::createDevice(ComInterface* comInterface, QString name)
{
    // An unknown name gives null, so the caller must check the result, as the port's
    // createInstance does.
    if (!kinds.contains(name))
        return nullptr;
    return new PCom_Loopback_Device(this, comInterface, name);
}

void PCom_Loopback_Plugin::deleteDevice(Plugin_Com_Device* device)
{
    delete device;
}

QString PCom_Loopback_Plugin::getPluginName()
{
    return QStringLiteral("PCom_Loopback");
}

void PCom_Loopback_Plugin::createDevices(QList<Plugin_Com_Device*>& devices)
{
    // These devices have no ComInterface.
    for (const QString& kind : kinds)
        devices.append(new PCom_Loopback_Device(this, nullptr, kind));
}
