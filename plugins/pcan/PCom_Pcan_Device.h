#ifndef PCOM_PCAN_DEVICE_H
#define PCOM_PCAN_DEVICE_H

#include "Plugin_Com_Device.h"

// The PEAK CAN kind "peakCan": PCAN adapters through the vendor's library.
// The device lists the channels present and makes the ports; it holds no
// state of its own.
class PCom_Pcan_Device : public Plugin_Com_Device
{
    Q_OBJECT

public:
    // comInterface is null for a template.
    PCom_Pcan_Device(PluginInterface_Com* plugin, ComInterface* comInterface);
    ~PCom_Pcan_Device() override;

    // The channels the library reports present; only "NONEBUS" without it.
    QStringList availablePorts() override;
    Plugin_Com_Port* createPort() override;
    void deletePort(Plugin_Com_Port* port) override;
    QString getDocPath() const override;
    // The property help of a port, from a temporary port that opens nothing
    // and so starts no receive thread.
    QString getChildPropertyDoc(const Version& version) override;
};

#endif // PCOM_PCAN_DEVICE_H
