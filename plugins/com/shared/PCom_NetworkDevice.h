#ifndef PCOM_NETWORKDEVICE_H
#define PCOM_NETWORKDEVICE_H

#include "Plugin_Com_Device.h"

// What the TCP server, TCP client and UDP client devices share: the
// machine's network interfaces as their port list, the kind's resource
// folder, and taking their ports back.
class PCom_NetworkDevice : public Plugin_Com_Device
{
    Q_OBJECT

public:
    // comInterface is null for a template.
    PCom_NetworkDevice(PluginInterface_Com* plugin, ComInterface* comInterface, const QString& kind,
                       const QString& displayName);

    // The human-readable name of every network interface, in the system's
    // order.
    QStringList availablePorts() override;
    void deletePort(Plugin_Com_Port* port) override;
    QString getDocPath() const override;

private:
    QString kind;
};

#endif // PCOM_NETWORKDEVICE_H
