#ifndef PGUIITEM_TEST_PLUGIN_H
#define PGUIITEM_TEST_PLUGIN_H

#include "PluginInterface_GuiItem.h"

#include <QObject>

// Root object of the test GUI item plug-in: a value display, stand-ins for
// the check box, combo box and line edit kinds, and a container.
// It counts the calls of createWidgets in its property "createWidgetsCalls",
// so that a test sees the template collector reach it across the library
// boundary.
class PGuiItem_Test_Plugin : public QObject, public PluginInterface_GuiItem
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kavrio.PluginInterface_GuiItem.Test" FILE "PGuiItem_Test.json")
    Q_INTERFACES(PluginInterface_GuiItem:Abstract_PluginInterface)

public:
    void createWidgets(QList<Plugin_GuiItem_Widget*>& widgets) override;
    void deleteWidget(Plugin_GuiItem_Widget* widget) override;
};

#endif // PGUIITEM_TEST_PLUGIN_H
