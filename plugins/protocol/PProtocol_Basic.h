#ifndef PPROTOCOL_BASIC_H
#define PPROTOCOL_BASIC_H

#include "PluginInterface_Protocol.h"

#include <QObject>

// Root object of the protocol plug-in: makes the protocol cores of its kinds
// and takes them back. It holds no state; the core classes do the work.
// Kinds: "generic" (an empty kind gives it too).
class PProtocol_Basic : public QObject, public virtual PluginInterface_Protocol
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kavrio.PluginInterface_Protocol.Core" FILE "PProtocol_Basic.json")
    Q_INTERFACES(PluginInterface_Protocol:Abstract_PluginInterface)

public:
    // The core of the kind (case-sensitive) for the engine; null for a kind
    // this plug-in does not make.
    Plugin_Protocol_Core* createCore(ProtocolEngine* engine, QString kind) override;
    void deleteCore(Plugin_Protocol_Core* core) override;
    // Appends one template core (no engine) of every kind.
    void createCores(QList<Plugin_Protocol_Core*>& cores) override;
};

#endif // PPROTOCOL_BASIC_H
