#ifndef PCOM_PCAN_H
#define PCOM_PCAN_H

#include "PluginInterface_Com.h"

#include <QObject>

// Root object of the PCAN communication plug-in: makes the "peakCan" device
// (also for an empty kind) and takes it back. It holds no state.
class PCom_Pcan : public QObject, public virtual PluginInterface_Com
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kavrio.PluginInterface_Com.PeakCan" FILE "PCom_Pcan.json")
    Q_INTERFACES(PluginInterface_Com:Abstract_PluginInterface)

public:
    // A PCAN device on comInterface for "peakCan" or an empty kind; null
    // for any other.
    Plugin_Com_Device* createDevice(ComInterface* comInterface, QString kind) override;
    void deleteDevice(Plugin_Com_Device* device) override;
    QString getPluginName() override;
    // Appends one template device (no interface).
    void createDevices(QList<Plugin_Com_Device*>& devices) override;
};

#endif // PCOM_PCAN_H
