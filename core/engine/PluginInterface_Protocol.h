#ifndef PLUGININTERFACE_PROTOCOL_H
#define PLUGININTERFACE_PROTOCOL_H

#include "Abstract_PluginInterface.h"

#include <QList>
#include <QString>

class Plugin_Protocol_Core;
class ProtocolEngine;

// Factory operations of a protocol plug-in. Cores it creates are handed back
// to it for deletion.
class QVKAVRIO_EXPORT Abstract_ProtocolPlugin
{
public:
    virtual ~Abstract_ProtocolPlugin();
    // The core of the protocol kind `name` for `engine`; null for an unknown
    // kind.
    virtual Plugin_Protocol_Core* createCore(ProtocolEngine* engine, QString name) = 0;
    // Destroys a core that this plug-in created.
    virtual void deleteCore(Plugin_Protocol_Core* core) = 0;
    // Appends one template core for every protocol of the plug-in.
    virtual void createCores(QList<Plugin_Protocol_Core*>& cores) = 0;
};

// The interface a protocol plug-in's root object implements.
class QVKAVRIO_EXPORT PluginInterface_Protocol : public virtual Abstract_PluginInterface,
                                                 public virtual Abstract_ProtocolPlugin
{
public:
    ~PluginInterface_Protocol() override;
};

#define PluginInterface_Protocol_iid "org.kavrio.PluginInterface_Protocol.Interface"
Q_DECLARE_INTERFACE(PluginInterface_Protocol, PluginInterface_Protocol_iid)

#endif // PLUGININTERFACE_PROTOCOL_H
