#ifndef PPROTOCOL_TEST_PLUGIN_H
#define PPROTOCOL_TEST_PLUGIN_H

#include "PluginInterface_Protocol.h"

#include <QObject>

// Root object of the test protocol plug-in. It offers the protocol kind
// "test" (PProtocol_Test_Core) and counts the calls of createCores and
// deleteCore in its properties "createCoresCalls" and "deleteCoreCalls".
class PProtocol_Test_Plugin : public QObject, public PluginInterface_Protocol
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kavrio.PluginInterface_Protocol.Test" FILE "PProtocol_Test.json")
    Q_INTERFACES(PluginInterface_Protocol:Abstract_PluginInterface)

public:
    Plugin_Protocol_Core* createCore(ProtocolEngine* engine, QString name) override;
    void deleteCore(Plugin_Protocol_Core* core) override;
    void createCores(QList<Plugin_Protocol_Core*>& cores) override;
};

#endif // PPROTOCOL_TEST_PLUGIN_H
