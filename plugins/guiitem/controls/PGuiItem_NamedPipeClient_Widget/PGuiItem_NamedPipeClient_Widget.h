#ifndef PGUIITEM_NAMEDPIPECLIENT_WIDGET_H
#define PGUIITEM_NAMEDPIPECLIENT_WIDGET_H

#include "PGuiItem_NamedPipe_Widget.h"

// Bridges a char signal pair to a named pipe that another program on this
// machine serves. Setting "pipe-name" leaves the current connection and
// connects to the server of that name; nothing reconnects by itself.
class PGuiItem_NamedPipeClient_Widget : public PGuiItem_NamedPipe_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_NamedPipeClient_Widget(PluginInterface_GuiItem* plugin);

    AbstractTreeItem* createInstance() override;
};

#endif // PGUIITEM_NAMEDPIPECLIENT_WIDGET_H
