#include "Plugin_Com_Port.h"

Plugin_Com_Port::Plugin_Com_Port(Plugin_Com_Device* device, QString objectType)
    : AbstractTreeItemQObject(QStringLiteral("port"), std::move(objectType), false)
    , device(device)
{
    // Under this name, so that error() also passes queued connections made
    // with the signal's text, from a plug-in's own thread.
    qRegisterMetaType<Plugin_Com_Port::Error>("Plugin_Com_Port::Error");
}

Plugin_Com_Port::~Plugin_Com_Port() = default;

QString Plugin_Com_Port::getObjectGroup()
{
    return QStringLiteral("Plugin Com Port");
}

void Plugin_Com_Port::onImportPropertyDone()
{
}

QString Plugin_Com_Port::getTreeItemUniqueId() const
{
    return QStringLiteral("port");
}

QString Plugin_Com_Port::getCaptionText() const
{
    return QStringLiteral("%1.%2")
        .arg(getKavrioProperty(QStringLiteral("interface")).toString(),
             getKavrioProperty(QStringLiteral("device")).toString());
}

void Plugin_Com_Port::connectToAll()
{
}

void Plugin_Com_Port::disconnectFromAll()
{
    notifyStopEditProperty();
    disconnect();
}
