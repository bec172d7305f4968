#ifndef PGUIITEM_NAMEDPIPESERVER_WIDGET_H
#define PGUIITEM_NAMEDPIPESERVER_WIDGET_H

#include "PGuiItem_NamedPipe_Widget.h"

class NamedPipeServer;

// The server side of the named-pipe bridge: listens under "pipe-name" for
// one program on this machine, then passes bytes between it and a char
// signal pair as the client item does. Once a client is served nobody else
// can connect, and a client that left is replaced only after "pipe-name" is
// set again.
class PGuiItem_NamedPipeServer_Widget : public PGuiItem_NamedPipe_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_NamedPipeServer_Widget(PluginInterface_GuiItem* plugin);

    AbstractTreeItem* createInstance() override;
    // "has a client connected" while one is served: the connection is this
    // item's alone, and a server made anew would only listen again.
    QString busyReason() const override;
    // "listening": the item that takes this one's place (a move, within
    // this program or into another one, a replace by the kind) listens
    // under the name once this one has gone; a copy carries no state and
    // leaves the name to this one.
    QVariantMap faceState() const override;
    void takeFaceState(const QVariantMap& state) override;

private:
    // The pipe end is the base's, which owns it; kept here typed.
    PGuiItem_NamedPipeServer_Widget(PluginInterface_GuiItem* plugin, NamedPipeServer* pipeServer);

    NamedPipeServer* server;
};

#endif // PGUIITEM_NAMEDPIPESERVER_WIDGET_H
