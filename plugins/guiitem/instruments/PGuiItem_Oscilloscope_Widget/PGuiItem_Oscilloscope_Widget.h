#ifndef PGUIITEM_OSCILLOSCOPE_WIDGET_H
#define PGUIITEM_OSCILLOSCOPE_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"
#include "xyGraphChannel.h"

#include <QByteArray>
#include <QColor>
#include <QList>

class PGuiItem_OscilloscopeChannel_Widget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class xyGraph;

// Operates an oscilloscope that samples on the target: it writes control,
// refresh and assign commands into the char signal on data-out and plots the
// state, signal, assignment and sample replies arriving on data-in. Each
// target channel is an oscilloscope channel child, whose plotted channel the
// item hands to its canvas. A side panel switches between the acquisition and
// trigger controls, the channel box and the mouse help.
//
// Object names of the side panel and its buttons, for tests and style sheets:
//   buttons: "controlButton", "channelButton", "infoButton", "hideButton",
//            "refreshStateButton", "resetZoomButton"
//   labels:  "scaleLabel", "cursorLabel", "offsetXLabel"
//   boxes:   "rowBox", "containerBox", "sidePanel", "zoomBox", "controlBox",
//            "triggerBox", "channelBox"; the canvas "canvas"
//   control: "runCheckBox", "bufferDepthLineEdit", "samplingIntervalLineEdit",
//            "samplingPeriodLineEdit", "timePerDivComboBox"
//   trigger: "singleCheckBox", "triggerModeComboBox", "slopeComboBox",
//            "triggerChannelComboBox", "levelLineEdit"
//   channel: "channelComboBox", "signalComboBox" (choosing a signal assigns
//            it: there is no assign button), "visibleCheckBox",
//            "offsetXLineEdit", "offsetYLineEdit", "unitPerDivYLineEdit",
//            "penColorComboBox", "penWidthLineEdit"
class PGuiItem_Oscilloscope_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT
    Q_PROPERTY(QColor legend_color READ legendColorValue WRITE setLegendColor)
    Q_PROPERTY(QColor grid_color READ gridColorValue WRITE setGridColor)
    Q_PROPERTY(QColor axis_color READ axisColorValue WRITE setAxisColor)

public:
    // More channels than a target can sensibly report: a state reply asking
    // for more creates this many and warns.
    static constexpr int maximumChannels = 255;

    explicit PGuiItem_Oscilloscope_Widget(PluginInterface_GuiItem* plugin);
    // Deletes the channel items first: their plotted channels leave the
    // canvas before it goes.
    ~PGuiItem_Oscilloscope_Widget() override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // Char signals only: commands and replies are byte arrays.
    bool acceptsDataItem(DataItem* signal) override;
    // The channel whose legend box lies under the point, else the item.
    QWidget* childWidgetAt(const QPoint& point) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    QString getIconPath() const override;
    // What the target last said and the user set on the side panel (Run,
    // single, trigger mode, slope, channel and level, interval, depth and
    // period), the signals offered, each channel's signal and trace, the
    // channel the channel box shows, and the user's zoom. Taken without a command: the target is already so.
    QVariantMap faceState() const override;
    void takeFaceState(const QVariantMap& state) override;

    // Every byte array on data-in is one reply of the target.
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;
    using Plugin_GuiItem_Widget::receiveValue;
    void handleReply(const QByteArray& message);

    xyGraph* getCanvas() const { return canvas; }
    const QList<PGuiItem_OscilloscopeChannel_Widget*>& getChannels() const { return channels; }
    float getTriggerLevel() const { return triggerLevel; }
    quint16 getSamplingInterval() const { return samplingInterval; }
    int getTriggerMode() const { return triggerMode; }
    int getSlope() const { return slope; }
    int getTriggerChannel() const { return triggerChannel; }

    QColor legendColorValue() const { return legendColor; }
    void setLegendColor(const QColor& color);
    QColor gridColorValue() const { return gridColor; }
    void setGridColor(const QColor& color);
    QColor axisColorValue() const { return axisColor; }
    void setAxisColor(const QColor& color);

public slots:
    void onControlChange();
    void onRefreshState();
    void onChannelSelectionChange();
    void onAssignChannel();
    void onEditingFinished();
    void onChannelSettingChange();
    void onZoomReset();
    // A press on a channel's legend box selects it in the channel box; in
    // edit mode it also opens the channel's properties and drags it.
    void onChannelSelected(xyGraphChannel::ChannelId channelId);
    void onBtControlClicked();
    void onBtInfoClicked();
    void onBtChannelClicked();
    void onBtHideBoxesClicked();

protected:
    // Oscilloscope channels only, at the index among the children and on the
    // canvas alike (a channel's number is its place); anything else is
    // refused with a critical message.
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    void buildLayout();

    // Writes one command to data-out; false, with nothing sent, when no
    // signal is bound there.
    bool send(const QByteArray& message);
    void sendControlCommand();
    void sendRefreshCommand();
    void resetControls();
    // The two channel warnings: warn, then resynchronise with the target.
    void warnAndRefresh(const char* text);

    void handleState(const QByteArray& message);
    void handleSignalInfo(const QByteArray& message);
    void handleAssignment(const QByteArray& message);
    void handleSamples(const QByteArray& message);
    void warnMalformed(quint16 id, int length);

    // Applies the target's (or the user's) choice of signal for a channel;
    // null when no channel has that id. *changed tells whether the channel's
    // signal changed.
    PGuiItem_OscilloscopeChannel_Widget* applyAssignment(quint16 channelId, quint16 signalId, bool* changed);
    PGuiItem_OscilloscopeChannel_Widget* channelById(quint16 channelId) const;
    // Empties both channel combo boxes and lists every channel as "CH<id>",
    // or "CH<id>: <name>" while it shows a signal.
    void rebuildChannelCombos();

    xyGraph* canvas = nullptr;
    QList<PGuiItem_OscilloscopeChannel_Widget*> channels;
    // Set while a state reply creates channels: the combos are rebuilt once
    // at its end, not once per channel.
    bool creatingChannels = false;

    float triggerLevel = 0.0f;
    quint16 samplingInterval = 1;
    int triggerMode = -1;
    int slope = -1;
    int triggerChannel = -1;

    QColor legendColor;
    QColor gridColor;
    QColor axisColor;

    QLabel* scaleLabel = nullptr;
    QLabel* cursorLabel = nullptr;
    QGroupBox* rowBox = nullptr;
    QGroupBox* sidePanel = nullptr;
    QGroupBox* zoomBox = nullptr;
    QGroupBox* controlBox = nullptr;
    QGroupBox* triggerBox = nullptr;
    QGroupBox* channelBox = nullptr;

    QPushButton* refreshStateButton = nullptr;
    QCheckBox* runBox = nullptr;
    QLineEdit* bufferDepthEdit = nullptr;
    QLineEdit* samplingIntervalEdit = nullptr;
    QLineEdit* samplingPeriodEdit = nullptr;
    QComboBox* timePerDivBox = nullptr;

    QCheckBox* singleBox = nullptr;
    QComboBox* triggerModeBox = nullptr;
    QComboBox* slopeBox = nullptr;
    QComboBox* triggerChannelBox = nullptr;
    QLineEdit* levelEdit = nullptr;

    QComboBox* channelComboBox = nullptr;
    QComboBox* signalBox = nullptr;
    QCheckBox* visibleBox = nullptr;
    QLabel* offsetXLabel = nullptr;
    QLineEdit* offsetXEdit = nullptr;
    QLineEdit* offsetYEdit = nullptr;
    QLineEdit* unitPerDivYEdit = nullptr;
    QComboBox* penColorBox = nullptr;
    QLineEdit* penWidthEdit = nullptr;
};

#endif // PGUIITEM_OSCILLOSCOPE_WIDGET_H
