#ifndef PGUIITEM_CHANNEL_WIDGET_H
#define PGUIITEM_CHANNEL_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"
#include "xyGraphChannel.h"

#include <QPointer>

// One line of a graph: every value of the numeric signal bound to its
// data-in becomes a point (time stamp in seconds since midnight, value) of
// its plotted channel, which the parent graph draws. Its properties set the
// line's offsets, scale, colour, pen width and legend number format. It
// lives only under a graph and shows nothing of its own.
class PGuiItem_Channel_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Channel_Widget(PluginInterface_GuiItem* plugin);
    // Leaves the graph first: the graph and its canvas must not keep a
    // channel whose plotted line is already gone.
    ~PGuiItem_Channel_Widget() override;

    // A line holds the points of one signal: bound to another one, it lets
    // go of the points it holds. Bound again to the same signal (the channel
    // moved, or unbound and bound back) it keeps them.
    bool connectInput(DataItem* signal) override;
    // The legend's name (the title) and unit text.
    void reload() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // The newest value, "0" before the first.
    QString getValue() override;
    // Numeric signals: bits, bit fields, floats and integers.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    QString getIconPath() const override;
    bool acceptTreeItemParent(AbstractTreeItem* parent) const override;

    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    // Adds the point (stamp of the port's value, value) while running.
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;

    // The plotted line, handed to the graph's canvas.
    xyGraphChannel graphChannel;
    // Set by the graph from its Run/Stop box: values are ignored while off.
    bool running = true;

private:
    // The signal whose values the points are, once one was bound: points a
    // graph hands over before are taken as that signal's.
    QPointer<DataItem> plottedSignal;
    bool plottedSignalKnown = false;
};

#endif // PGUIITEM_CHANNEL_WIDGET_H
