#include "GuiItemTemplates.h"

#include "PluginInterface_GuiItem.h"
#include "PluginTemplates.h"
#include "Plugin_GuiItem_Widget.h"

void GuiItemTemplates::getGuiItemTemplates(QList<AbstractTreeItem*>& templates)
{
    PluginTemplates::forEachPluginRoot(Platform::PluginFamily_GuiItem, [&templates](QObject* root) {
        auto* plugin = qobject_cast<PluginInterface_GuiItem*>(root);
        if (!plugin)
            return;
        QList<Plugin_GuiItem_Widget*> widgets;
        plugin->createWidgets(widgets);
        // A GUI item's unique id is empty; its kind names it.
        for (Plugin_GuiItem_Widget* widget : widgets)
            PluginTemplates::appendTemplate(templates, widget, widget ? widget->getObjectType() : QString(),
                                            "[1]Gui item '%1' loaded");
    });
}
