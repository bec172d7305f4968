#ifndef PCOM_CANBUS_DEVICE_H
#define PCOM_CANBUS_DEVICE_H

#include "Plugin_Com_Device.h"

#include <QString>

// The CAN bus kind "canBus": CAN adapters that one of Qt's CAN bus plug-ins
// drives. The device remembers which Qt plug-in ("socketcan", "virtualcan",
// ...) its ports use and lists that plug-in's interfaces.
class PCom_CanBus_Device : public Plugin_Com_Device
{
    Q_OBJECT

public:
    // comInterface is null for a template.
    PCom_CanBus_Device(PluginInterface_Com* plugin, ComInterface* comInterface);
    ~PCom_CanBus_Device() override;

    // The Qt CAN plug-in of every port of this device; always true.
    bool setCanPlugin(QString name);
    const QString& canPlugin() const { return canPluginName; }

    // The interface names the Qt plug-in reports, in its order; none, and
    // Qt is not asked, while no plug-in is set. Qt's complaint (an unknown
    // plug-in, a vendor library missing) is logged.
    QStringList availablePorts() override;
    Plugin_Com_Port* createPort() override;
    void deletePort(Plugin_Com_Port* port) override;
    QString getDocPath() const override;
    // The property help of a port, from a temporary port that opens nothing.
    QString getChildPropertyDoc(const Version& version) override;

private:
    QString canPluginName;
};

#endif // PCOM_CANBUS_DEVICE_H
