/*
 * Runs the base pipe item on a NamedPipeServer and passes its listening state to an item taking
 * its place: faceState records it, takeFaceState acts on it.
 */
#include "PGuiItem_NamedPipeServer_Widget.h"

#include "NamedPipeServer.h"

PGuiItem_NamedPipeServer_Widget::PGuiItem_NamedPipeServer_Widget(PluginInterface_GuiItem* plugin)
    : PGuiItem_NamedPipeServer_Widget(plugin, new NamedPipeServer())
{
}

// The base and the server field get the same object, so the typed calls below reach the pipe the
// base was given.
PGuiItem_NamedPipeServer_Widget::PGuiItem_NamedPipeServer_Widget(PluginInterface_GuiItem* plugin,
                                                                 NamedPipeServer* pipeServer)
    : PGuiItem_NamedPipe_Widget(plugin, QStringLiteral("namedPipeServer"),
                                QStringLiteral("Name used to identify the pipe"), pipeServer)
    , server(pipeServer)
{
    Q_INIT_RESOURCE(PGuiItem_NamedPipeServer_Widget);
    displayName = QStringLiteral("Named Pipe Server");
}

AbstractTreeItem* PGuiItem_NamedPipeServer_Widget::createInstance()
{
    return new PGuiItem_NamedPipeServer_Widget(getPlugin());
}

QString PGuiItem_NamedPipeServer_Widget::busyReason() const
{
    return server->isConnected() ? QStringLiteral("has a client connected") : QString();
}

QVariantMap PGuiItem_NamedPipeServer_Widget::faceState() const
{
    if (!server->isListening())
        return QVariantMap();
    return {{QStringLiteral("listening"), true}};
}

void PGuiItem_NamedPipeServer_Widget::takeFaceState(const QVariantMap& state)
{
    // An absent key reads as false and asks for nothing; takeOver in turn does nothing unless the
    // last listen found the name held.
    if (state.value(QStringLiteral("listening")).toBool())
        server->takeOver();
}
