#ifndef GUIITEMTEMPLATES_H
#define GUIITEMTEMPLATES_H

#include "qvkavrio_export.h"

#include <QList>

class AbstractTreeItem;

// Plug-in template discovery for GUI items: one fresh template widget for
// every item kind that the GUI item plug-ins in the plug-in folder provide.
class QVKAVRIO_EXPORT GuiItemTemplates
{
public:
    // Lists the "PGuiItem_*" files of the plug-in folder in name order
    // ignoring case, loads each, asks the root object for the GUI item
    // interface and appends the templates its createWidgets makes, logging
    // "[1]Gui item '%1' loaded" (info) with each template's kind. Files that
    // do not load or offer another interface are skipped; nothing is removed
    // from the list. The caller owns the templates and hands each back to its
    // plug-in (Plugin_GuiItem_Widget::getPlugin()->deleteWidget).
    static void getGuiItemTemplates(QList<AbstractTreeItem*>& templates);
};

#endif // GUIITEMTEMPLATES_H
