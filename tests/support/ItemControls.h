#ifndef ITEMCONTROLS_H
#define ITEMCONTROLS_H

// The controls of panel items that a press in edit mode may land on: fields,
// boxes and buttons inside an item, which a drag past the drag distance
// takes as a move of the item. Header only.
#include <QAbstractButton>
#include <QLatin1String>
#include <QWidget>

#include <vector>

// An item as a project's layout holds it, with the id "subject" (the
// oscilloscope reads the signal "reply"), and one of its controls.
struct ItemControl
{
    const char* item;
    // The control: its object name, or a button's text.
    const char* control;
};

constexpr const char* oscilloscopeWithControls = R"(<oscilloscope id="subject" title="Scope" data-in="reply"/>)";

// The controls of each kind of item, an item's rows together so that each
// item is opened once.
inline std::vector<ItemControl> itemControls()
{
    const char* graph = R"(<graph id="subject" title="Trend"/>)";
    return {
        {oscilloscopeWithControls, "bufferDepthLineEdit"},
        {oscilloscopeWithControls, "samplingIntervalLineEdit"},
        {oscilloscopeWithControls, "timePerDivComboBox"},
        {graph, "Run/Stop"},
        {graph, "Reset zoom"},
        {graph, "Control"},
        {graph, "Info"},
        {R"(<logger id="subject" title="Log" path="rows.txt"/>)", "__enable"},
        {R"(<script id="subject" title="Script"/>)", "__execute"},
    };
}

// The control of `item` named `key`, by object name or button text; null
// when it has none.
inline QWidget* controlOf(QWidget* item, const char* key)
{
    for (QWidget* widget : item->findChildren<QWidget*>()) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (widget->objectName() == QLatin1String(key) || (button && button->text() == QLatin1String(key)))
            return widget;
    }
    return nullptr;
}

#endif // ITEMCONTROLS_H
