#ifndef PCOM_LOOPBACK_PLUGIN_H
#define PCOM_LOOPBACK_PLUGIN_H

#include "PluginInterface_Com.h"

#include <QObject>

// Root object of the loopback communication plug-in for the tests: two
// device kinds whose ports hand back in-process what is written to them.
//   "loopbackId"     identified frames, like a CAN port (isIdBased true,
//                    maxWriteSize 8 unless "max-frame-size" says otherwise)
//   "loopbackStream" a byte stream, like a serial or TCP port
// In a project file: <port plugin="PCom_Loopback::loopbackId" connect="true"/>
class PCom_Loopback_Plugin : public QObject, public PluginInterface_Com
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kavrio.PluginInterface_Com.Loopback" FILE "PCom_Loopback.json")
    Q_INTERFACES(PluginInterface_Com:Abstract_PluginInterface)

public:
    Plugin_Com_Device* createDevice(ComInterface* comInterface, QString name) override;
    void deleteDevice(Plugin_Com_Device* device) override;
    QString getPluginName() override;
    void createDevices(QList<Plugin_Com_Device*>& devices) override;
};

#endif // PCOM_LOOPBACK_PLUGIN_H
