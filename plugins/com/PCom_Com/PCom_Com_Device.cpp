/*
 * Lists the system's serial ports by name and makes, deletes and documents the port objects that
 * open them.
 */
#include "PCom_Com_Device.h"

#include "PCom_Com_Port.h"
#include "PCom_Conventions.h"

#include <QSerialPortInfo>

PCom_Com_Device::PCom_Com_Device(PluginInterface_Com* plugin, ComInterface* comInterface)
    : Plugin_Com_Device(plugin, comInterface)
{
    displayName = QStringLiteral("COM port");
}

QStringList PCom_Com_Device::availablePorts()
{
    QStringList names;
    // Nothing is cached: each call asks the system again, so an adapter plugged in since the last
    // call is found.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        names.append(info.portName());
    return names;
}

Plugin_Com_Port* PCom_Com_Device::createPort()
{
    return new PCom_Com_Port(this);
}

void PCom_Com_Device::deletePort(Plugin_Com_Port* port)
{
    delete port;
}

QString PCom_Com_Device::getDocPath() const
{
    return PCom_Conventions::docPath(QStringLiteral("com"));
}

QString PCom_Com_Device::getChildPropertyDoc(const Version& version)
{
    // Constructing this port lists the serial ports once more, for its "device" row.
    PCom_Com_Port port(this);
    return port.getPropertyDoc(version, QStringLiteral("Port object"));
}
