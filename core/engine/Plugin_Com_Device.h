#ifndef PLUGIN_COM_DEVICE_H
#define PLUGIN_COM_DEVICE_H

#include "AbstractTreeItemQObject.h"
#include "QvLog_Interface.h"
#include "qvkavrio_export.h"

#include <QString>
#include <QStringList>

class ComInterface;
class PluginInterface_Com;
class Plugin_Com_Port;

// Base of every device of a communication plug-in: one device kind (serial
// port, CAN bus, TCP server, ...) made for one communication interface. It
// knows which ports its kind can open and makes and destroys the port
// objects. It is a tree item only for its documentation and templates; it is
// never a child in a project tree (the interface holds the port).
//
// It also carries the communication log: plug-in code logs through
// Plugin_Com_Device::log, which forwards to the program's sink only while a
// communication interface lives.
class QVKAVRIO_EXPORT Plugin_Com_Device : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    // plugin made the device and takes it back (deleteDevice); comInterface
    // is null for template devices.
    Plugin_Com_Device(PluginInterface_Com* plugin, ComInterface* comInterface);
    ~Plugin_Com_Device() override;

    PluginInterface_Com* getPlugin() const { return plugin; }
    ComInterface* getComInterface() const { return comInterface; }

    // --- Tree item (a device has no properties and no identity) -----------------
    QString getObjectGroup() override;
    void onImportPropertyDone() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    QString getTreeItemUniqueId() const override;
    AbstractTreeItem* createInstance() override;
    void connectToAll() override;
    void disconnectFromAll() override;

    // --- Operations of a device kind ---------------------------------------------
    // Names of the ports this kind can open now.
    virtual QStringList availablePorts() = 0;
    // A new port of this kind, owned by the caller until handed back with
    // deletePort.
    virtual Plugin_Com_Port* createPort() = 0;
    // Destroys a port that this device created.
    virtual void deletePort(Plugin_Com_Port* port) = 0;

    // --- Communication log ------------------------------------------------------
    // Writes one line to the communication log sink, unchanged; nothing while
    // no sink is set or the sink is the do-nothing one.
    static void log(QvLog_Interface::Type type, const QString& text);

    // Each communication interface calls these as it is made and destroyed.
    // The first call points the sink at the program's sink qvLog (at a
    // do-nothing sink while qvLog is null); later calls follow qvLog again.
    // When the last interface goes the sink is cleared, so that plug-ins
    // never write to a program sink that may be gone.
    static void comInterfaceCreated();
    static void comInterfaceDestroyed();

    // The sink in use, null while no communication interface lives.
    static QvLog_Interface* logSink();

private:
    ComInterface* comInterface;
    PluginInterface_Com* plugin;
};

#endif // PLUGIN_COM_DEVICE_H
