#ifndef PGUIITEM_PLOTCHANNEL_H
#define PGUIITEM_PLOTCHANNEL_H

#include <QString>
#include <QVariant>

class AbstractTreeItem;
class Plugin_GuiItem_Widget;
class xyGraphChannel;

// The properties through which the channel items of the graph and of the
// oscilloscope set their plotted line: its offsets, scale, pen, colour and
// legend number format. The items keep the two places where they differ:
// the message for a refused "format-string" and how "format-fill-char"
// reads back.
class PGuiItem_PlotChannel
{
public:
    // Shows the legend format rows, appends "offset-x", "offset-y",
    // "unit-per-division-y", "pen-width" and "color", and starts the item
    // "disabled".
    static void appendProperties(Plugin_GuiItem_Widget* item);
    // One of those five or of the five legend format rows.
    static bool isOwnProperty(const QString& name);
    // Writes the value into the line; "format-string" and any other name are
    // left to the item, which a line names where a number is not kept as
    // given.
    static void apply(const AbstractTreeItem* item, xyGraphChannel& line, const QString& name,
                      const QVariant& value);
    // The value the line holds; "format-fill-char" and any other name give
    // an invalid value, being the item's to answer.
    static QVariant read(const xyGraphChannel& line, const QString& name);
};

#endif // PGUIITEM_PLOTCHANNEL_H
