#include "PGuiItem_NamedPipeServer_Widget.h"

#include "NamedPipeServer.h"

PGuiItem_NamedPipeServer_Widget::PGuiItem_NamedPipeServer_Widget(PluginInterface_GuiItem* plugin)
    : PGuiItem_NamedPipe_Widget(plugin, QStringLiteral("namedPipeServer"),
                                QStringLiteral("Name used to identify the pipe"), new NamedPipeServer())
{
    Q_INIT_RESOURCE(PGuiItem_NamedPipeServer_Widget);
    displayName = QStringLiteral("Named Pipe Server");
}

AbstractTreeItem* PGuiItem_NamedPipeServer_Widget::createInstance()
{
    return new PGuiItem_NamedPipeServer_Widget(getPlugin());
}
