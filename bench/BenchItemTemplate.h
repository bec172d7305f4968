#ifndef BENCHITEMTEMPLATE_H
#define BENCHITEMTEMPLATE_H

#include "AbstractTreeItem.h"
#include "GuiItemTemplates.h"
#include "Plugin_GuiItem_Widget.h"
#include "PluginInterface_GuiItem.h"

#include <QList>
#include <QString>

// The template of an item kind from the GUI item plug-ins in the program's
// plug-in folder, or null. The templates are collected on first use and
// kept for the run.
inline Plugin_GuiItem_Widget* benchItemTemplate(const QString& kind)
{
    static QList<AbstractTreeItem*> templates;
    if (templates.isEmpty())
        GuiItemTemplates::getGuiItemTemplates(templates);
    for (AbstractTreeItem* item : qAsConst(templates)) {
        if (item->getObjectType() == kind)
            return dynamic_cast<Plugin_GuiItem_Widget*>(item);
    }
    return nullptr;
}

// Hands an item made from a template back to the plug-in that made it.
inline void releaseBenchItem(Plugin_GuiItem_Widget* item)
{
    item->getPlugin()->deleteWidget(item);
}

#endif // BENCHITEMTEMPLATE_H
