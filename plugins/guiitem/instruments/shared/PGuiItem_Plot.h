#ifndef PGUIITEM_PLOT_H
#define PGUIITEM_PLOT_H

#include "KavrioProperty.h"
#include "xyGraphChannel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>

class AbstractTreeItem;
class Plugin_GuiItem_Widget;
class QColor;
class xyGraph;

// What the graph and the oscilloscope items do alike around their canvas:
// the properties the canvas keeps, the style-sheet colours, and keeping
// their channel items, which have no widget of their own and reach the
// canvas only through their plotted line. Each item passes its channel list
// and the member that holds a channel's line.
class PGuiItem_Plot
{
public:
    // The Qt properties through which a style sheet colours the canvas.
    enum StyleColor { LegendColor, GridColor, AxisColor };

    // Appends "legend-pos", "division-x", "division-y", "offset-y" (with the
    // given default), "time-per-division-x" (with the item's number rule)
    // and "unit-x", in this order.
    static void appendProperties(Plugin_GuiItem_Widget* item, const char* offsetYDefault,
                                 KavrioProperty::NumberRule timePerDivisionRule);
    // Gives the canvas the defaults of legend position, divisions and X unit
    // that appendProperties declared, and puts the origin line in the middle
    // of the plot.
    static void setCanvasDefaults(const Plugin_GuiItem_Widget* item, xyGraph* canvas);
    // The "legend-pos" options: when channels stack downward (the graph's
    // multi-channel mode) the legend stands beside them only.
    static QStringList legendOptions(bool besideOnly);
    // The style-sheet help: the item's title element and its colour
    // properties in the order given.
    static void setStyleSheetDoc(Plugin_GuiItem_Widget* item, const QString& className,
                                 std::initializer_list<StyleColor> colors);

    // "legend-pos", "division-x", "division-y", "offset-y" and "unit-x",
    // which both items keep in the canvas alike.
    static bool isCanvasProperty(const QString& name);
    // Values that make no picture (no divisions, a non-finite origin) are
    // kept as given; the canvas then draws no grid and no lines. A legend
    // position it does not know leaves the legend where it is.
    static void apply(xyGraph* canvas, const QString& name, const QVariant& value);
    // An unknown legend position reads as an empty text.
    static QVariant read(const xyGraph* canvas, const QString& name);

    static void setGridColor(xyGraph* canvas, const QColor& color);
    static void setAxisColor(xyGraph* canvas, const QColor& color);
    template <class Channel>
    static void setLegendColor(const QList<Channel*>& channels, xyGraphChannel Channel::*line, const QColor& color)
    {
        for (Channel* channel : channels)
            (channel->*line).textPen.setColor(color);
    }

    // The channel item whose line is `plotted`; null when none is.
    template <class Channel>
    static Channel* channelOf(const QList<Channel*>& channels, xyGraphChannel Channel::*line,
                              const xyGraphChannel* plotted)
    {
        for (Channel* channel : channels) {
            if (&(channel->*line) == plotted)
                return channel;
        }
        return nullptr;
    }
    // The channel item whose line the canvas numbered `id`; null when none
    // is.
    template <class Channel>
    static Channel* channelWithId(const QList<Channel*>& channels, xyGraphChannel Channel::*line,
                                  xyGraphChannel::ChannelId id)
    {
        for (Channel* channel : channels) {
            if ((channel->*line).id == id)
                return channel;
        }
        return nullptr;
    }
    // The channel item that is `child`, compared by address: a channel that
    // is being destroyed no longer answers a dynamic cast.
    template <class Channel>
    static Channel* channelItem(const QList<Channel*>& channels, const AbstractTreeItem* child)
    {
        for (Channel* channel : channels) {
            if (static_cast<const AbstractTreeItem*>(channel) == child)
                return channel;
        }
        return nullptr;
    }

    // Places the channel at `index` (the end when out of range) of the
    // item's children and channels, and its line at the same place among
    // the canvas's lines: the legend shows the channels, numbered, in the
    // children's order, whatever the index. A channel has nothing to show
    // of its own: it hangs from the item, hidden, and never becomes a window
    // or a row of the panel.
    template <class Channel>
    static void placeChannel(Plugin_GuiItem_Widget* item, xyGraph* canvas, xyGraphChannel Channel::*line,
                             QList<Plugin_GuiItem_Widget*>& children, QList<Channel*>& channels, Channel* channel,
                             int index)
    {
        if (index < 0 || index > channels.size())
            index = channels.size();
        addLine(canvas, &(channel->*line), index < channels.size() ? &(channels.at(index)->*line) : nullptr);
        children.insert(index, channel);
        channels.insert(index, channel);
        channel->setParent(item);
        channel->hide();
    }
    // Adds the line to the canvas before `before` (the end when null or not
    // on the canvas).
    static void addLine(xyGraph* canvas, xyGraphChannel* line, xyGraphChannel* before);

    // Logs that the child cannot go under the item; false, for the item to
    // return.
    static bool refuseChild(const AbstractTreeItem* item, const AbstractTreeItem* child);
};

#endif // PGUIITEM_PLOT_H
