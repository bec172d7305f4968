#ifndef PGUIITEM_NAMEDPIPESERVER_WIDGET_H
#define PGUIITEM_NAMEDPIPESERVER_WIDGET_H

#include "PGuiItem_NamedPipe_Widget.h"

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
};

#endif // PGUIITEM_NAMEDPIPESERVER_WIDGET_H
