#include "PGuiItem_Test_Plugin.h"

void PGuiItem_Test_Plugin::createWidgets(QList<Plugin_GuiItem_Widget*>&)
{
    setProperty("createWidgetsCalls", property("createWidgetsCalls").toInt() + 1);
}

void PGuiItem_Test_Plugin::deleteWidget(Plugin_GuiItem_Widget*)
{
    // Never made a widget, so there is none to delete.
}
