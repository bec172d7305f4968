#include "PGuiItem_Test_Plugin.h"

#include "PGuiItem_Test_CheckBox.h"
#include "PGuiItem_Test_Display.h"

void PGuiItem_Test_Plugin::createWidgets(QList<Plugin_GuiItem_Widget*>& widgets)
{
    setProperty("createWidgetsCalls", property("createWidgetsCalls").toInt() + 1);
    widgets.append(new PGuiItem_Test_Display(this));
    widgets.append(new PGuiItem_Test_CheckBox(this));
}

void PGuiItem_Test_Plugin::deleteWidget(Plugin_GuiItem_Widget* widget)
{
    delete widget;
}
