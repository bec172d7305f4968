#ifndef PGUIITEM_BASIC_H
#define PGUIITEM_BASIC_H

#include "PluginInterface_GuiItem.h"

#include <QObject>

// Root object of the GUI item plug-in: hands the workbench one prototype of
// every item kind and takes back the items to delete. It holds no state; the
// item classes do the work.
class PGuiItem_Basic : public QObject, public virtual PluginInterface_GuiItem
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kavrio.PluginInterface_GuiItem.Core" FILE "PGuiItem_Basic.json")
    Q_INTERFACES(PluginInterface_GuiItem:Abstract_PluginInterface)

public:
    // Appends one new item of every kind, in the order of the tool box; the
    // caller owns them and hands them back through deleteWidget.
    void createWidgets(QList<Plugin_GuiItem_Widget*>& widgets) override;
    void deleteWidget(Plugin_GuiItem_Widget* widget) override;
};

#endif // PGUIITEM_BASIC_H
