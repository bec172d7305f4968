#ifndef PLUGININTERFACE_COM_H
#define PLUGININTERFACE_COM_H

#include "Abstract_PluginInterface.h"

#include <QList>
#include <QString>

class ComInterface;
class Plugin_Com_Device;

// Factory operations of a communication plug-in. Devices it creates are
// handed back to it for deletion.
class QVKAVRIO_EXPORT Abstract_ComPlugin
{
public:
    virtual ~Abstract_ComPlugin();
    // The device of the kind `name` for `comInterface`; null for an unknown
    // kind.
    virtual Plugin_Com_Device* createDevice(ComInterface* comInterface, QString name) = 0;
    // Destroys a device that this plug-in created.
    virtual void deleteDevice(Plugin_Com_Device* device) = 0;
    // The plug-in's name.
    virtual QString getPluginName() = 0;
    // Appends one template device for every device kind of the plug-in.
    virtual void createDevices(QList<Plugin_Com_Device*>& devices) = 0;
};

// The interface a communication plug-in's root object implements.
class QVKAVRIO_EXPORT PluginInterface_Com : public virtual Abstract_PluginInterface,
                                            public virtual Abstract_ComPlugin
{
public:
    ~PluginInterface_Com() override;
};

#define PluginInterface_Com_iid "org.kavrio.PluginInterface_Com.Interface"
Q_DECLARE_INTERFACE(PluginInterface_Com, PluginInterface_Com_iid)

#endif // PLUGININTERFACE_COM_H
