/*
 * Builds one item of every kind for the tool box and deletes items that are handed back. The two
 * calls form a pair: createWidgets appends plain pointers to the caller's list and keeps none of
 * them, so an item lives until deleteWidget or another owner ends it. The items hold a pointer to
 * this object and use it when they are copied, so it has to outlive them.
 */
#include "PGuiItem_Basic.h"

#include "PGuiItem_BarGauge_Widget.h"
#include "PGuiItem_Channel_Widget.h"
#include "PGuiItem_CheckBox_Widget.h"
#include "PGuiItem_ClockGauge_Widget.h"
#include "PGuiItem_ComboBox_Widget.h"
#include "PGuiItem_Graph_Widget.h"
#include "PGuiItem_Group_Widget.h"
#include "PGuiItem_Image_Widget.h"
#include "PGuiItem_ImageBuffer_Widget.h"
#include "PGuiItem_Label_Widget.h"
#include "PGuiItem_LineEdit_Widget.h"
#include "PGuiItem_LoggerChannel_Widget.h"
#include "PGuiItem_Logger_Widget.h"
#include "PGuiItem_MuxDemux_Widget.h"
#include "PGuiItem_NamedPipeClient_Widget.h"
#include "PGuiItem_NamedPipeServer_Widget.h"
#include "PGuiItem_OscilloscopeChannel_Widget.h"
#include "PGuiItem_Oscilloscope_Widget.h"
#include "PGuiItem_PlainTextEdit_Widget.h"
#include "PGuiItem_PushButton_Widget.h"
#include "PGuiItem_RadarMap_Widget.h"
#include "PGuiItem_Script_Widget.h"
#include "PGuiItem_SignalGeneratorChannelImageBuffer_Widget.h"
#include "PGuiItem_SignalGeneratorChannelRadarMap_Widget.h"
#include "PGuiItem_SignalGeneratorChannelSine_Widget.h"
#include "PGuiItem_SignalGeneratorChannelSquare_Widget.h"
#include "PGuiItem_SignalGeneratorChannelTriangle_Widget.h"
#include "PGuiItem_SignalGenerator_Widget.h"
#include "PGuiItem_Slider_Widget.h"
#include "PGuiItem_Spacer_Widget.h"
#include "PGuiItem_TabPage_Widget.h"
#include "PGuiItem_Tab_Widget.h"
#include "PGuiItem_TextBrowser_Widget.h"
#include "PGuiItem_TextEdit_Widget.h"
#include "PGuiItem_Tree_Widget.h"

// The items are Qt widgets, so this needs a running QApplication and belongs on the GUI thread.
// The list is only appended to: entries already in it stay in front, and a second call adds a
// second full set instead of replacing the first.
void PGuiItem_Basic::createWidgets(QList<Plugin_GuiItem_Widget*>& widgets)
{
    // Kinds are listed in the tool box's order: a new kind goes in at its
    // place in that order, not at the end. Every item keeps this plug-in,
    // through which its copies are made and deleted.
    widgets.append(new PGuiItem_BarGauge_Widget(this));
    widgets.append(new PGuiItem_CheckBox_Widget(this));
    widgets.append(new PGuiItem_ClockGauge_Widget(this));
    widgets.append(new PGuiItem_ComboBox_Widget(this));
    widgets.append(new PGuiItem_Graph_Widget(this));
    // Channel stands after Graph here although the includes are sorted by name. Sorting these
    // lines the same way would change the tool box.
    widgets.append(new PGuiItem_Channel_Widget(this));
    widgets.append(new PGuiItem_Group_Widget(this));
    widgets.append(new PGuiItem_Image_Widget(this));
    widgets.append(new PGuiItem_ImageBuffer_Widget(this));
    widgets.append(new PGuiItem_Label_Widget(this));
    widgets.append(new PGuiItem_LineEdit_Widget(this));
    widgets.append(new PGuiItem_Logger_Widget(this));
    widgets.append(new PGuiItem_LoggerChannel_Widget(this));
    widgets.append(new PGuiItem_MuxDemux_Widget(this));
    widgets.append(new PGuiItem_NamedPipeClient_Widget(this));
    widgets.append(new PGuiItem_NamedPipeServer_Widget(this));
    widgets.append(new PGuiItem_Oscilloscope_Widget(this));
    widgets.append(new PGuiItem_OscilloscopeChannel_Widget(this));
    widgets.append(new PGuiItem_PlainTextEdit_Widget(this));
    widgets.append(new PGuiItem_PushButton_Widget(this));
    widgets.append(new PGuiItem_RadarMap_Widget(this));
    widgets.append(new PGuiItem_Script_Widget(this));
    widgets.append(new PGuiItem_SignalGenerator_Widget(this));
    // The channel items follow the SignalGenerator item directly, as LoggerChannel follows Logger
    // and OscilloscopeChannel follows Oscilloscope.
    widgets.append(new PGuiItem_SignalGeneratorChannelImageBuffer_Widget(this));
    widgets.append(new PGuiItem_SignalGeneratorChannelSine_Widget(this));
    widgets.append(new PGuiItem_SignalGeneratorChannelSquare_Widget(this));
    widgets.append(new PGuiItem_SignalGeneratorChannelTriangle_Widget(this));
    // RadarMap closes this run, while in the includes it stands before Sine; the include order is
    // no guide to this one.
    widgets.append(new PGuiItem_SignalGeneratorChannelRadarMap_Widget(this));
    widgets.append(new PGuiItem_Slider_Widget(this));
    widgets.append(new PGuiItem_Spacer_Widget(this));
    widgets.append(new PGuiItem_Tab_Widget(this));
    widgets.append(new PGuiItem_TabPage_Widget(this));
    widgets.append(new PGuiItem_TextBrowser_Widget(this));
    widgets.append(new PGuiItem_TextEdit_Widget(this));
    widgets.append(new PGuiItem_Tree_Widget(this));
}

// The item is destroyed at once, not through the event loop, so the pointer is dead on return and
// a call from one of the item's own handlers would pull it away underneath. Null does nothing. A
// list filled by createWidgets still holds the pointer afterwards.
void PGuiItem_Basic::deleteWidget(Plugin_GuiItem_Widget* widget)
{
    delete widget;
}
