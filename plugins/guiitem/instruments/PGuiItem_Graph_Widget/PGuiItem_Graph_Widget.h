#ifndef PGUIITEM_GRAPH_WIDGET_H
#define PGUIITEM_GRAPH_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"
#include "xyGraphChannel.h"

#include <QColor>
#include <QList>

class PGuiItem_Channel_Widget;
class QCheckBox;
class QGroupBox;
class QLabel;
class xyGraph;

// Plots signals against the time of day: each line is a graph channel item
// placed under it, whose plotted channel the graph hands to its canvas.
// Beside the canvas a side panel explains the mouse and holds "Reset zoom"
// and "Run/Stop"; a bottom bar shows the scale and cursor texts and switches
// the side panel. The graph's properties (divisions, origin line, time per
// division, unit, buffer depth, legend, multi-channel) live in the canvas
// and are read back from it.
class PGuiItem_Graph_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT
    Q_PROPERTY(QColor legend_color READ legendColorValue WRITE setLegendColor)
    Q_PROPERTY(QColor grid_color READ gridColorValue WRITE setGridColor)
    Q_PROPERTY(QColor axis_color READ axisColorValue WRITE setAxisColor)

public:
    explicit PGuiItem_Graph_Widget(PluginInterface_GuiItem* plugin);
    // Deletes the channel items first: their plotted channels leave the
    // canvas before it goes.
    ~PGuiItem_Graph_Widget() override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // No signal binds to the graph itself.
    bool acceptsDataItem(DataItem* signal) override;
    // The channel item whose legend box lies under the point, else the
    // graph itself.
    QWidget* childWidgetAt(const QPoint& point) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    QString getIconPath() const override;
    // Run/Stop, the user's zoom and move of the view, and each channel's
    // trace (kept frozen while stopped).
    QVariantMap faceState() const override;
    void takeFaceState(const QVariantMap& state) override;

    // At least minimumGraphHeight, and as much as the canvas asks for: in
    // multi-channel mode every channel's strip and legend box, so that the
    // panel scrolls rather than cutting them.
    QSize minimumSizeHint() const override;
    static constexpr int minimumGraphHeight = 250;

    xyGraph* getCanvas() const { return canvas; }
    QCheckBox* getRunStopBox() const { return runStopBox; }
    const QList<PGuiItem_Channel_Widget*>& getChannels() const { return channels; }

    QColor legendColorValue() const { return legendColor; }
    void setLegendColor(const QColor& color);
    QColor gridColorValue() const { return gridColor; }
    void setGridColor(const QColor& color);
    QColor axisColorValue() const { return axisColor; }
    void setAxisColor(const QColor& color);

public slots:
    void onControlChange();
    void onZoomReset();
    // A press on a channel's legend box: in edit mode it opens the channel's
    // properties and drags the channel.
    void onChannelSelected(xyGraphChannel::ChannelId channelId);
    void onBtControlClicked();
    void onBtInfoClicked();
    void onBtHideBoxesClicked();

protected:
    // Graph channels only, at the index among the children and in the
    // legend alike; anything else is refused with a critical message.
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    void buildLayout();
    // The buffer depth a written value asks for, brought into the range a
    // channel can keep (with a warning when it was outside).
    int bufferDepthOf(const QVariant& value);

    xyGraph* canvas = nullptr;
    QList<PGuiItem_Channel_Widget*> channels;
    QCheckBox* runStopBox = nullptr;
    QLabel* scaleLabel = nullptr;
    QLabel* positionLabel = nullptr;
    QGroupBox* plotBox = nullptr;
    QGroupBox* sidePanel = nullptr;
    QGroupBox* zoomBox = nullptr;
    QGroupBox* controlBox = nullptr;
    QGroupBox* bottomBox = nullptr;
    QColor legendColor;
    QColor gridColor;
    QColor axisColor;
};

#endif // PGUIITEM_GRAPH_WIDGET_H
