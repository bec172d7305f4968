#ifndef PCOM_BASIC_H
#define PCOM_BASIC_H

#include "PluginInterface_Com.h"

#include <QObject>

// Root object of the communication plug-in: makes the devices of its kinds
// and takes them back. It holds no state; the device and port classes do the
// work. Kinds: "com" (serial port), "canBus" (CAN bus through Qt's CAN
// plug-ins), "tcpServer", "tcpClient" and "udpClient"; an empty kind also
// gives a serial device.
class PCom_Basic : public QObject, public virtual PluginInterface_Com
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kavrio.PluginInterface_Com.Core" FILE "PCom_Basic.json")
    Q_INTERFACES(PluginInterface_Com:Abstract_PluginInterface)

public:
    // The device of the kind (case-sensitive) on comInterface; null for a
    // kind this plug-in does not make.
    Plugin_Com_Device* createDevice(ComInterface* comInterface, QString kind) override;
    void deleteDevice(Plugin_Com_Device* device) override;
    QString getPluginName() override;
    // Appends one template device (no interface) of every kind.
    void createDevices(QList<Plugin_Com_Device*>& devices) override;
};

#endif // PCOM_BASIC_H
