#ifndef BENCHITEMTEMPLATE_H
#define BENCHITEMTEMPLATE_H

#include "AbstractTreeItem.h"
#include "GuiItemTemplates.h"
#include "Plugin_GuiItem_Widget.h"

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

#endif // BENCHITEMTEMPLATE_H
