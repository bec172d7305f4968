#include "PGuiItem_Basic.h"

#include "PGuiItem_Channel_Widget.h"
#include "PGuiItem_CheckBox_Widget.h"
#include "PGuiItem_ComboBox_Widget.h"
#include "PGuiItem_Graph_Widget.h"
#include "PGuiItem_Label_Widget.h"
#include "PGuiItem_LineEdit_Widget.h"

void PGuiItem_Basic::createWidgets(QList<Plugin_GuiItem_Widget*>& widgets)
{
    // The controls alphabetical by class, then the instruments: the order
    // the tool box lists them in. Every item keeps this plug-in, through
    // which its copies are made and deleted.
    widgets.append(new PGuiItem_CheckBox_Widget(this));
    widgets.append(new PGuiItem_ComboBox_Widget(this));
    widgets.append(new PGuiItem_Label_Widget(this));
    widgets.append(new PGuiItem_LineEdit_Widget(this));
    widgets.append(new PGuiItem_Channel_Widget(this));
    widgets.append(new PGuiItem_Graph_Widget(this));
}

void PGuiItem_Basic::deleteWidget(Plugin_GuiItem_Widget* widget)
{
    delete widget;
}
