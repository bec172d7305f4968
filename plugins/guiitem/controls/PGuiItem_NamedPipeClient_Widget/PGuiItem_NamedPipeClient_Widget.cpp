/*
 * Hands the base pipe item a newly made NamedPipeClient with its type name and property text,
 * leaving only the resource, display name and creation of further instances here.
 */
#include "PGuiItem_NamedPipeClient_Widget.h"

#include "NamedPipeClient.h"

PGuiItem_NamedPipeClient_Widget::PGuiItem_NamedPipeClient_Widget(PluginInterface_GuiItem* plugin)
    : PGuiItem_NamedPipe_Widget(plugin, QStringLiteral("namedPipeClient"),
                                QStringLiteral("Name used to identify the pipe."), new NamedPipeClient())
{
    Q_INIT_RESOURCE(PGuiItem_NamedPipeClient_Widget);
    displayName = QStringLiteral("Named Pipe Client");
}

AbstractTreeItem* PGuiItem_NamedPipeClient_Widget::createInstance()
{
    return new PGuiItem_NamedPipeClient_Widget(getPlugin());
}
