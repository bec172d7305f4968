#ifndef PGUIITEM_ENABLEGROUP_H
#define PGUIITEM_ENABLEGROUP_H

#include <QString>

class Plugin_GuiItem_Widget;
class QBoxLayout;
class QCheckBox;
class QGroupBox;

// The face of the containers that a check box switches on and off (the
// logger, the signal generator): a group box "__group" that shows the item's
// title and holds the item's children beside the check box "__enable", and
// the style-sheet help that lists those two elements.
class PGuiItem_EnableGroup
{
public:
    // Adds the group box to the item's outer layout and gives it an inner
    // layout in the "layout" property's initial direction, with the check
    // box labelled `checkBoxText` as its first widget. The item filters the
    // events of the group box and its own. The item keeps the parts and makes
    // the group box its main widget.
    PGuiItem_EnableGroup(Plugin_GuiItem_Widget* item, QBoxLayout* outerLayout, const QString& checkBoxText);

    // Replaces the help of the item's "style-sheet" row by the table of the
    // group box and its check box, headed by the widget's class name.
    static void setStyleSheetDoc(Plugin_GuiItem_Widget& item, const QString& className);

    QGroupBox* groupBox = nullptr;
    QBoxLayout* innerLayout = nullptr;
    QCheckBox* enableCheckBox = nullptr;
};

#endif // PGUIITEM_ENABLEGROUP_H
