#ifndef GUIITEMTEMPLATES_H
#define GUIITEMTEMPLATES_H

#include "qvkavrio_export.h"

#include <QList>

#include <memory>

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

    // The same discovery, with the same messages in the same order, but the
    // templates are one set shared by every holder that only reads them:
    // while a set is alive (a returned handle or a Keeper holds it) the
    // plug-ins are visited again and the kinds each one gave are logged
    // again, without making the widgets anew. Appends the set's templates to
    // `templates` and returns the handle that keeps them; the last handle to
    // go hands them back to their plug-ins.
    static std::shared_ptr<void> shareGuiItemTemplates(QList<AbstractTreeItem*>& templates);

    // Like shareGuiItemTemplates, but only while a Keeper lives: GUI item
    // pools then share the workbench's set, and pools made elsewhere keep a
    // set of their own. Null (and `templates` unchanged) without a Keeper.
    static std::shared_ptr<void> shareKeptGuiItemTemplates(QList<AbstractTreeItem*>& templates);

    // While a Keeper lives, a shared set outlives its last handle, so that
    // holders made one after another (the palette, then the help) build it
    // once. Making a Keeper builds nothing and logs nothing.
    class QVKAVRIO_EXPORT Keeper
    {
    public:
        Keeper();
        ~Keeper();
        Keeper(const Keeper&) = delete;
        Keeper& operator=(const Keeper&) = delete;
    };
};

#endif // GUIITEMTEMPLATES_H
