#ifndef PCOM_LOOPBACK_DEVICE_H
#define PCOM_LOOPBACK_DEVICE_H

#include "Plugin_Com_Device.h"

// One loopback device kind; it makes loopback ports of its kind. Its unique
// id is the kind, so that template lists name it.
class PCom_Loopback_Device : public Plugin_Com_Device
{
    Q_OBJECT

public:
    PCom_Loopback_Device(PluginInterface_Com* plugin, ComInterface* comInterface, QString kind);

    QString getTreeItemUniqueId() const override;
    QStringList availablePorts() override;
    Plugin_Com_Port* createPort() override;
    void deletePort(Plugin_Com_Port* port) override;

private:
    QString kind;
};

#endif // PCOM_LOOPBACK_DEVICE_H
