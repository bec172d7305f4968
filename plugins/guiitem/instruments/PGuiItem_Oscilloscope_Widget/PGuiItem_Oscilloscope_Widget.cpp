/*
 * Operates an oscilloscope that runs on a target and draws its traces. User entries go out as
 * command messages through the output port; replies come in through receiveValue, are sorted by id
 * in handleReply and update the boxes, the canvas and the channel items. Trigger settings and
 * sampling interval live in members that the boxes mirror, and a control command carries them
 * together with the depth and the check boxes. Signal replies fill the signal box, assignments tie
 * a signal to a channel, and samples are taken only when both ids fit that assignment. A mismatch
 * resets the controls and asks the target for its state again.
 */
#include "PGuiItem_Oscilloscope_Widget.h"

#include "DataItem.h"
#include "PGuiItem_OscilloscopeChannel_Widget.h"
#include "PGuiItem_Oscilloscope_Codec.h"
#include "PGuiItem_Plot.h"
#include "PGuiItem_PlotFace.h"
#include "PGuiItem_SidePanel.h"
#include "Plugin_GuiItem_Colors.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"
#include "xyGraph.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtDebug>

#include <cmath>

using Codec = PGuiItem_Oscilloscope_Codec;

namespace {

const QString keyLegendPos = QStringLiteral("legend-pos");
const QString keyTimePerDivisionX = QStringLiteral("time-per-division-x");
const QString keyUnitX = QStringLiteral("unit-x");

// The signal id that stands for "no signal" in the signal box and the
// messages.
constexpr quint16 noSignal = xyGraphChannel::noSignal;

// Char signals carry the commands and replies.
constexpr int charType = 4;

// The first entry is also the start value, which the constructor gives to the canvas, so the order
// of the table matters. The seconds become the item data that setKavrioProperty and
// onEditingFinished read back.
const struct
{
    const char* text;
    double seconds;
} timePerDivEntries[] = {
    {"1s/Div", 1.0},        {"100ms/Div", 0.1},      {"10ms/Div", 0.01}, {"1ms/Div", 0.001},
    {"100us/Div", 0.0001},  {"10us/Div", 0.00001},
};

// The item data of the last entry, "Zoom All": the whole buffer across the
// plot.
constexpr int zoomAll = -1;

// These properties are kept by the canvas and the Time/Div box; other names go to the base class.
bool isOwnProperty(const QString& name)
{
    return name == keyTimePerDivisionX || PGuiItem_Plot::isCanvasProperty(name);
}

// A group box that only structures the layout; style sheets draw it without
// a frame.
QGroupBox* layoutBox(QWidget* parent, const char* objectName)
{
    auto* box = new QGroupBox(parent);
    box->setProperty("layout-item", true);
    box->setObjectName(QString::fromLatin1(objectName));
    return box;
}

// Selects the entry with that item data, or none when no entry has it.
void selectByData(QComboBox* box, const QVariant& data)
{
    // findData answers -1 for unknown data, and index -1 clears the selection. The slots listen to
    // activated, which a change made by code does not emit, so selecting here sends no command.
    box->setCurrentIndex(box->findData(data));
}

// The id an entry of a channel or signal box carries; false when nothing is
// selected.
bool selectedId(const QComboBox* box, quint16* id)
{
    // The "None" entry of the signal box does carry data, so it counts as a selection and gives
    // noSignal.
    const QVariant data = box->currentData();
    if (!data.isValid())
        return false;
    *id = quint16(data.toUInt());
    return true;
}

// The text has no prefix, so the callers put "0x" in front of it.
QString hexId(quint16 id)
{
    return QString::number(id, 16);
}

} // namespace

PGuiItem_Oscilloscope_Widget::PGuiItem_Oscilloscope_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("oscilloscope"), true, true, false, QStringLiteral("vertical"))
{
    Q_INIT_RESOURCE(PGuiItem_Oscilloscope_Widget);
    displayName = QStringLiteral("Oscilloscope");
    setMinimumHeight(450);
    // Every reply must reach the item, however fast they come.
    setUpdateRule(UpdateRule_allOnNewData);

    // The canvas and both labels have to exist before buildLayout, which only places them.
    canvas = new xyGraph(this);
    canvas->setObjectName(QStringLiteral("canvas"));
    scaleLabel = new QLabel(this);
    scaleLabel->setObjectName(QStringLiteral("scaleLabel"));
    cursorLabel = new QLabel(this);
    cursorLabel->setObjectName(QStringLiteral("cursorLabel"));
    canvas->scaleLabel = scaleLabel;
    canvas->cursorLabel = cursorLabel;

    for (const char* key : {"update-method", "auto-connect"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    // Any number picks the nearest entry of the Time/Div box (-1 "Zoom All").
    PGuiItem_Plot::appendProperties(this, "5", KavrioProperty::NumberRule_finite);
    PGuiItem_Plot::setStyleSheetDoc(this, QStringLiteral("PGuiItem_Oscilloscope_Widget"),
                                    {PGuiItem_Plot::AxisColor, PGuiItem_Plot::GridColor, PGuiItem_Plot::LegendColor});
    // Creates the boxes that resetControls and the calls below it fill, so it has to run before
    // them.
    buildLayout();

    canvas->setRunning(true);
    PGuiItem_Plot::setCanvasDefaults(this, canvas);
    canvas->setSamplePeriod(1.0f);
    // Matches the Time/Div box: a combo box selects its first entry by itself when that is added.
    canvas->setTimePerDivision(float(timePerDivEntries[0].seconds));
    canvas->setBufferDepth(512);
    canvas->setSamplePeriodFactor(samplingInterval);

    canvas->installEventFilter(this);
    // A press on a channel's legend box drags the channel at once.
    passFacePresses(canvas);
    installEventFilter(this);
    acceptedChildTypes.append(QStringLiteral("oscilloscopeChannel"));

    // Has to run before mode and slope are set to -1, because it sets both to their first entry,
    // code 0.
    resetControls();
    // Trigger mode and slope stay unset until the user or the target sets
    // them (sent as 3), and their boxes show no entry: they show what the
    // next control command carries.
    triggerMode = -1;
    slope = -1;
    selectByData(triggerModeBox, triggerMode);
    selectByData(slopeBox, slope);
    bufferDepthEdit->setText(QString::number(canvas->bufferDepth));
    samplingPeriodEdit->setText(QString::number(double(canvas->samplePeriod), 'g', 6));
    // A new item opens with the Control and Trigger boxes showing.
    onBtControlClicked();
}

// The children are removed here because virtual calls still reach this class's overrides; in a
// base class destructor they no longer would.
PGuiItem_Oscilloscope_Widget::~PGuiItem_Oscilloscope_Widget()
{
    // The channel items leave the canvas one by one before it goes with the
    // widget; each is deleted right after it leaves, so it is not handed
    // back first (see removeOneTreeItemChild).
    deleteTreeItemChilds();
}

// Places the strip, the canvas row and the side panel, then connects the controls. The slots
// listen to clicked, released, activated and editingFinished, which setChecked, setCurrentIndex
// and setText do not emit. That is why a reply can update the boxes without a command going back
// to the target; a change to signals such as toggled or currentIndexChanged would break this.
void PGuiItem_Oscilloscope_Widget::buildLayout()
{
    frameLayout->addWidget(titleLabel);
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    // The scale and cursor read-outs with the panel buttons form a strip
    // above the canvas, so the canvas and the side panel share the width.
    // Channels never go into this layout: only their traces show, on the
    // canvas.
    QGroupBox* containerBox = layoutBox(this, "containerBox");
    childLayout = createLayout(containerBox, QStringLiteral("horizontal"));
    childLayout->addWidget(scaleLabel);
    // The cursor's time keeps its distance from the scale text, also where
    // the row gives each no more than it asks for.
    cursorLabel->setIndent(3 * cursorLabel->fontMetrics().averageCharWidth());
    childLayout->addWidget(cursorLabel);
    // The buttons stand on the strip in the order of the calls.
    auto addButton = [this](const QString& text, const char* objectName) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(objectName));
        // At least 60 pixels, and never narrower than its text.
        button->setMinimumWidth(60);
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        childLayout->addWidget(button);
        return button;
    };
    QPushButton* controlButton = addButton(QStringLiteral("Control"), "controlButton");
    QPushButton* channelButton = addButton(QStringLiteral("Channel"), "channelButton");
    QPushButton* infoButton = addButton(QStringLiteral("Info"), "infoButton");
    QPushButton* hideButton = addButton(QStringLiteral("Hide"), "hideButton");
    frameLayout->addWidget(containerBox);

    rowBox = layoutBox(this, "rowBox");
    auto* rowLayout = new QHBoxLayout(rowBox);
    // The stretch of 1 gives spare height to this row; the one on the canvas below gives it the
    // spare width.
    frameLayout->addWidget(rowBox, 1);
    rowLayout->addWidget(canvas, 1);
    connect(canvas, &xyGraph::channelSelected, this, &PGuiItem_Oscilloscope_Widget::onChannelSelected);

    sidePanel = layoutBox(this, "sidePanel");
    sidePanel->setMinimumWidth(300);
    auto* sideLayout = new QVBoxLayout(sidePanel);
    // Short of width, the panel narrows and scrolls before the plot does.
    new PGuiItem_SidePanel(sidePanel, canvas, rowLayout, this);

    // The boxes are stacked in the order of the calls. They all sit in the side panel, and the
    // panel buttons decide which of them show.
    auto groupBox = [this, sideLayout](const QString& title, const char* objectName) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QString::fromLatin1(objectName));
        sideLayout->addWidget(box);
        return box;
    };
    // No validator is set, so an edit can hold any text. onEditingFinished checks the control
    // numbers and writes the kept value back; the channel texts go to the channel's properties as
    // typed.
    auto lineEdit = [this](const char* objectName) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(objectName));
        edit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        return edit;
    };
    auto comboBox = [this](const char* objectName) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(objectName));
        return box;
    };
    auto checkBox = [this](const QString& text, const char* objectName) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(objectName));
        return box;
    };

    zoomBox = groupBox(QStringLiteral("Zoom"), "zoomBox");
    auto* zoomLayout = new QFormLayout(zoomBox);
    for (const char* help : {"Move: Mouse left click & drag", "Zoom in/out: Mouse wheel",
                             "Zoom box: Mouse wheel click & drag", "Zoom X: ALT + Mouse wheel",
                             "Zoom Y: CTRL + Mouse wheel"})
        zoomLayout->addRow(new QLabel(QString::fromLatin1(help), this));

    controlBox = groupBox(QStringLiteral("Control"), "controlBox");
    auto* controlLayout = new QFormLayout(controlBox);
    refreshStateButton = new QPushButton(QStringLiteral("Refresh State"), this);
    refreshStateButton->setObjectName(QStringLiteral("refreshStateButton"));
    controlLayout->addRow(refreshStateButton);
    runBox = checkBox(QStringLiteral("Run"), "runCheckBox");
    controlLayout->addRow(runBox);
    bufferDepthEdit = lineEdit("bufferDepthLineEdit");
    controlLayout->addRow(QStringLiteral("Buffer depth"), bufferDepthEdit);
    samplingIntervalEdit = lineEdit("samplingIntervalLineEdit");
    controlLayout->addRow(QStringLiteral("Sampling interval"), samplingIntervalEdit);
    samplingPeriodEdit = lineEdit("samplingPeriodLineEdit");
    // For display: the period comes from a state reply or a restored face state, not from typing.
    samplingPeriodEdit->setEnabled(false);
    controlLayout->addRow(QStringLiteral("Sampling period (s)"), samplingPeriodEdit);
    timePerDivBox = comboBox("timePerDivComboBox");
    for (const auto& entry : timePerDivEntries)
        timePerDivBox->addItem(QString::fromLatin1(entry.text), entry.seconds);
    // The list's other values turn into 1 or 0 when read as int, so a test for -1 finds this entry
    // alone.
    timePerDivBox->addItem(QStringLiteral("Zoom All"), zoomAll);
    controlLayout->addRow(QStringLiteral("Time/Div"), timePerDivBox);
    auto* resetButton = new QPushButton(QStringLiteral("Reset zoom"), this);
    resetButton->setObjectName(QStringLiteral("resetZoomButton"));
    controlLayout->addRow(resetButton);

    triggerBox = groupBox(QStringLiteral("Trigger"), "triggerBox");
    auto* triggerLayout = new QFormLayout(triggerBox);
    singleBox = checkBox(QStringLiteral("Single"), "singleCheckBox");
    triggerLayout->addRow(QStringLiteral("Single mode"), singleBox);
    triggerModeBox = comboBox("triggerModeComboBox");
    // The item data is the code that goes into the control flags. The flags have two bits for it,
    // so a target may also report 2 or 3; the box then shows no entry while the member keeps the
    // code.
    triggerModeBox->addItem(QStringLiteral("Normal"), 0);
    triggerModeBox->addItem(QStringLiteral("Automatic"), 1);
    triggerLayout->addRow(QStringLiteral("Trigger mode"), triggerModeBox);
    slopeBox = comboBox("slopeComboBox");
    slopeBox->addItem(QStringLiteral("Falling edge"), 0);
    slopeBox->addItem(QStringLiteral("Rising edge"), 1);
    triggerLayout->addRow(QStringLiteral("Slope"), slopeBox);
    // Stays empty until rebuildChannelCombos adds one entry per channel.
    triggerChannelBox = comboBox("triggerChannelComboBox");
    triggerLayout->addRow(QStringLiteral("Channel"), triggerChannelBox);
    levelEdit = lineEdit("levelLineEdit");
    triggerLayout->addRow(QStringLiteral("Level"), levelEdit);

    channelBox = groupBox(QStringLiteral("Channel"), "channelBox");
    auto* channelLayout = new QFormLayout(channelBox);
    channelComboBox = comboBox("channelComboBox");
    channelLayout->addRow(QStringLiteral("Channel"), channelComboBox);
    signalBox = comboBox("signalComboBox");
    channelLayout->addRow(QStringLiteral("Signal"), signalBox);
    visibleBox = checkBox(QString(), "visibleCheckBox");
    channelLayout->addRow(QStringLiteral("Visible"), visibleBox);
    // Kept as a member because setKavrioProperty writes the X unit into it: with the unit "s" it
    // reads "Offset X [s]".
    offsetXLabel = new QLabel(QStringLiteral("Offset X"), this);
    offsetXLabel->setObjectName(QStringLiteral("offsetXLabel"));
    offsetXEdit = lineEdit("offsetXLineEdit");
    channelLayout->addRow(offsetXLabel, offsetXEdit);
    offsetYEdit = lineEdit("offsetYLineEdit");
    channelLayout->addRow(QStringLiteral("Offset Y"), offsetYEdit);
    unitPerDivYEdit = lineEdit("unitPerDivYLineEdit");
    channelLayout->addRow(QStringLiteral("Unit per div Y"), unitPerDivYEdit);
    penColorBox = comboBox("penColorComboBox");
    // A QMap runs in key order, so the colours are listed by name. The entry text is the name,
    // which is also what the channel's color property is set from and matched against.
    const QMap<QString, QVariant> colours = Plugin_GuiItem_colors.options();
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
        penColorBox->addItem(it.key(), it.value());
    channelLayout->addRow(QStringLiteral("Pen color"), penColorBox);
    penWidthEdit = lineEdit("penWidthLineEdit");
    channelLayout->addRow(QStringLiteral("Pen width"), penWidthEdit);

    using Self = PGuiItem_Oscilloscope_Widget;
    connect(refreshStateButton, &QPushButton::released, this, &Self::onRefreshState);
    // Run and Single send at once, without the comparison that onEditingFinished makes.
    connect(runBox, &QCheckBox::clicked, this, &Self::onControlChange);
    connect(singleBox, &QCheckBox::clicked, this, &Self::onControlChange);
    // One slot serves these edits and the four boxes below. It compares every setting with its
    // stored value, so it need not know which control called it.
    for (QLineEdit* edit : {bufferDepthEdit, samplingIntervalEdit, samplingPeriodEdit, levelEdit})
        connect(edit, &QLineEdit::editingFinished, this, &Self::onEditingFinished);
    for (QComboBox* box : {timePerDivBox, triggerModeBox, slopeBox, triggerChannelBox})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, &Self::onEditingFinished);
    connect(resetButton, &QPushButton::released, this, &Self::onZoomReset);
    // Choosing a channel only changes what the Channel box shows; choosing a signal below changes
    // the assignment and tells the target.
    connect(channelComboBox, QOverload<int>::of(&QComboBox::activated), this, &Self::onChannelSelectionChange);
    connect(signalBox, QOverload<int>::of(&QComboBox::activated), this, &Self::onAssignChannel);
    connect(visibleBox, &QCheckBox::released, this, &Self::onChannelSettingChange);
    for (QLineEdit* edit : {offsetXEdit, offsetYEdit, unitPerDivYEdit, penWidthEdit})
        connect(edit, &QLineEdit::editingFinished, this, &Self::onChannelSettingChange);
    connect(penColorBox, QOverload<int>::of(&QComboBox::activated), this, &Self::onChannelSettingChange);
    connect(controlButton, &QPushButton::clicked, this, &Self::onBtControlClicked);
    connect(channelButton, &QPushButton::clicked, this, &Self::onBtChannelClicked);
    connect(infoButton, &QPushButton::clicked, this, &Self::onBtInfoClicked);
    connect(hideButton, &QPushButton::clicked, this, &Self::onBtHideBoxesClicked);
}

// --- Properties -------------------------------------------------------------------

QVariant PGuiItem_Oscilloscope_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (!isOwnProperty(name))
        return Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    // Setting the value that is already there ends here, so raiseDataChanged does not report a
    // change that is none.
    if (getKavrioProperty(name) == value)
        return value;

    if (PGuiItem_Plot::isCanvasProperty(name)) {
        PGuiItem_Plot::apply(canvas, name, value);
        if (name == keyUnitX)
            offsetXLabel->setText(QStringLiteral("Offset X [%1]").arg(canvas->unitX));
    } else if (name == keyTimePerDivisionX) {
        // The nearest entry of the Time/Div box wins, the first of equals.
        const double wanted = value.toDouble();
        // For 0.03 the distances are 0.97, 0.07, 0.02, 0.029 and so on, so "10ms/Div" is chosen. 0
        // picks "10us/Div", the smallest step, and -0.6 is nearer to -1 than to that step and
        // picks "Zoom All". The strict comparison below keeps the first of two equal distances.
        int nearest = 0;
        double nearestDistance = std::fabs(timePerDivBox->itemData(0).toDouble() - wanted);
        for (int i = 1; i < timePerDivBox->count(); ++i) {
            const double distance = std::fabs(timePerDivBox->itemData(i).toDouble() - wanted);
            if (distance < nearestDistance) {
                nearest = i;
                nearestDistance = distance;
            }
        }
        timePerDivBox->setCurrentIndex(nearest);
        // The canvas gets the value of the entry, not the wanted one, so box and canvas agree.
        canvas->setTimePerDivision(timePerDivBox->itemData(nearest).toFloat());
    }
    raiseDataChanged();
    // Answers what was really stored: after 0.03 the caller gets the 0.01 of the chosen entry.
    return getKavrioProperty(name);
}

// Canvas properties are read from the canvas itself, so there is no second copy to keep in step.
QVariant PGuiItem_Oscilloscope_Widget::getKavrioProperty(QString name) const
{
    if (PGuiItem_Plot::isCanvasProperty(name)) {
        const QVariant value = PGuiItem_Plot::read(canvas, name);
        // A legend position the canvas does not know reads as no value at all.
        if (name == keyLegendPos && value.toString().isEmpty())
            return QVariant();
        return value;
    }
    // "Zoom All" reads as the -1 that chose it, not as the time per division
    // the canvas worked out from the buffer: saved as that, it would come
    // back as the entry nearest to it.
    if (name == keyTimePerDivisionX)
        return timePerDivBox->currentData().toInt() == zoomAll ? -1.0f : canvas->timePerDivision;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

bool PGuiItem_Oscilloscope_Widget::acceptsDataItem(DataItem* signal)
{
    // The type is tested as a bit mask, so a signal passes when its type has the char bit among
    // others. Null is refused.
    return signal && (signal->typeId & charType);
}

QWidget* PGuiItem_Oscilloscope_Widget::childWidgetAt(const QPoint& point)
{
    // The canvas works in its own coordinates, so the point is mapped first. It answers with a
    // plotChannel, which the next step traces back to the channel item that holds it.
    const xyGraphChannel* found = canvas->channelAt(canvas->mapFrom(this, point));
    PGuiItem_OscilloscopeChannel_Widget* channel =
        PGuiItem_Plot::channelOf(channels, &PGuiItem_OscilloscopeChannel_Widget::plotChannel, found);
    if (channel)
        return channel;
    return this;
}

AbstractTreeItem* PGuiItem_Oscilloscope_Widget::createInstance()
{
    // The new item has no parent, so it belongs to the caller.
    return new PGuiItem_Oscilloscope_Widget(getPlugin());
}

QString PGuiItem_Oscilloscope_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/graphImages/toolIcon.png");
}

// --- Colours set by style sheets ----------------------------------------------------

void PGuiItem_Oscilloscope_Widget::setLegendColor(const QColor& color)
{
    legendColor = color;
    // The legend colour goes to the channels, while grid and axis colours go to the canvas.
    PGuiItem_Plot::setLegendColor(channels, &PGuiItem_OscilloscopeChannel_Widget::plotChannel, color);
}

void PGuiItem_Oscilloscope_Widget::setGridColor(const QColor& color)
{
    gridColor = color;
    PGuiItem_Plot::setGridColor(canvas, color);
}

void PGuiItem_Oscilloscope_Widget::setAxisColor(const QColor& color)
{
    axisColor = color;
    PGuiItem_Plot::setAxisColor(canvas, color);
}

// --- Commands -----------------------------------------------------------------------

bool PGuiItem_Oscilloscope_Widget::send(const QByteArray& message)
{
    // Without a port or a signal on it the message is dropped, not queued, and the caller learns
    // it from the false.
    Signal_PortOut* port = outPort();
    if (!port || !port->getSignal())
        return false;
    Signal_Data data;
    data.setBytes(message);
    port->setValue(data);
    return true;
}

void PGuiItem_Oscilloscope_Widget::sendControlCommand()
{
    // The command has a fixed layout, so the full set of settings goes out even when a single one
    // changed. Run and Single come straight from their check boxes, the depth from the canvas and
    // the rest from members.
    Codec::Control control;
    control.level = triggerLevel;
    control.depth = quint32(canvas->bufferDepth);
    control.flags = Codec::packFlags(runBox->isChecked(), singleBox->isChecked(), triggerMode, slope);
    control.interval = samplingInterval;
    control.triggerChannel = quint16(triggerChannel);
    // Refresh is offered only while the scope is stopped. If nothing could be sent, the button
    // stays as it was.
    if (send(Codec::controlCommand(control)))
        refreshStateButton->setEnabled(!runBox->isChecked());
}

// Run, Single, trigger mode, slope, level, interval and the signal list go back to their start
// values. Buffer depth, trigger channel and the channels' own assignments and traces are left
// alone.
void PGuiItem_Oscilloscope_Widget::resetControls()
{
    // The settings the boxes show are the ones the next control command
    // carries: they are reset with the boxes (nothing is sent).
    runBox->setChecked(false);
    singleBox->setChecked(false);
    // Reading the code back from the selected entry keeps member and box in step; both become 0
    // here.
    triggerModeBox->setCurrentIndex(0);
    triggerMode = triggerModeBox->currentData().toInt();
    slopeBox->setCurrentIndex(0);
    slope = slopeBox->currentData().toInt();
    triggerLevel = 0.0f;
    levelEdit->setText(QStringLiteral("0"));
    samplingInterval = 1;
    canvas->setSamplePeriodFactor(samplingInterval);
    samplingIntervalEdit->setText(QStringLiteral("1"));
    // The names come back one by one through handleSignalInfo. "None" has to stay in the list, so
    // that a channel can be freed of its signal.
    signalBox->clear();
    signalBox->addItem(QStringLiteral("None"), noSignal);
}

void PGuiItem_Oscilloscope_Widget::sendRefreshCommand()
{
    // The reset comes before the request, so the replies fill the cleared boxes and are not wiped
    // by it. It happens even when the command cannot be sent.
    resetControls();
    send(Codec::refreshCommand());
}

// The way out when a reply names ids that do not fit the channels here: rather than guess, the
// item starts over from the target's own state.
void PGuiItem_Oscilloscope_Widget::warnAndRefresh(const char* text)
{
    qWarning().noquote() << QString::fromLatin1(text);
    sendRefreshCommand();
}

// --- Replies ------------------------------------------------------------------------

void PGuiItem_Oscilloscope_Widget::receiveValue(Signal_PortIn* port, QByteArray bytes)
{
    // Without a port the value is the echo of the item's own command, not a
    // reply of the target.
    if (port)
        handleReply(bytes);
}

void PGuiItem_Oscilloscope_Widget::handleReply(const QByteArray& message)
{
    quint16 id = 0;
    // The id is read alone first; the handler then checks the full length for its kind of message.
    if (!Codec::readId(message, &id)) {
        // An empty value is no message at all; a single byte is a broken one.
        if (!message.isEmpty())
            qWarning().noquote() << QStringLiteral("PGuiItem_Oscilloscope_Widget: Reply of %1 byte has no message "
                                                   "ID, ignored")
                                        .arg(message.size());
        return;
    }
    switch (id) {
    case Codec::stateId:
        handleState(message);
        break;
    case Codec::signalInfoId:
        handleSignalInfo(message);
        break;
    case Codec::assignmentId:
        handleAssignment(message);
        break;
    case Codec::samplesId:
        handleSamples(message);
        break;
    // The ids of the item's own commands, such as 0x1100, are not replies and end here as well.
    default:
        qWarning().noquote() << QStringLiteral("Unknown message ID:0x%1").arg(hexId(id));
        break;
    }
}

// The handlers call this before they have changed anything, so a malformed reply leaves the item
// as it was.
void PGuiItem_Oscilloscope_Widget::warnMalformed(quint16 id, int length)
{
    qWarning().noquote() << QStringLiteral("PGuiItem_Oscilloscope_Widget: Reply ID:0x%1 of %2 bytes is malformed, "
                                           "ignored")
                                .arg(hexId(id))
                                .arg(length);
}

// Takes over the target's settings in a fixed order: create the channels, rebuild their lists,
// store the values, then show them. Nothing is sent back.
void PGuiItem_Oscilloscope_Widget::handleState(const QByteArray& message)
{
    Codec::State state;
    if (!Codec::parseState(message, &state)) {
        warnMalformed(Codec::stateId, message.size());
        return;
    }

    // Each new channel would rebuild the combos; they are rebuilt once below.
    int wanted = state.channelCount;
    // The count has 16 bits, so up to 65535 channels could be asked for; the limit bounds the
    // number of items created here.
    if (wanted > maximumChannels) {
        qWarning().noquote() << QStringLiteral("PGuiItem_Oscilloscope_Widget: The target reports %1 channels, only "
                                               "%2 are shown")
                                    .arg(wanted)
                                    .arg(maximumChannels);
        wanted = maximumChannels;
    }
    // While this is set, insertTreeItemChild skips its own rebuild. It has to be cleared after the
    // loop, also when the loop breaks off, or channels added later would be missing from the
    // lists.
    creatingChannels = true;
    // The list grows through setTreeItemParent, which leads to insertTreeItemChild. With 2
    // channels and 4 wanted, two are added; with 1 wanted nothing happens, as surplus channels are
    // not removed here.
    while (channels.size() < wanted) {
        auto* channel = new PGuiItem_OscilloscopeChannel_Widget(getPlugin());
        channel->setDataItemPool(getDataItemPool());
        // A channel that was not taken in still belongs to this method, so it is deleted. Without
        // the break the list would not grow and the loop would run on.
        if (!channel->setTreeItemParent(this, -1)) {
            delete channel;
            break;
        }
        // A channel created for the target starts hidden, until the user ticks Visible or the
        // property is set.
        channel->setKavrioProperty(QStringLiteral("visible"), QStringLiteral("no"));
    }
    creatingChannels = false;
    // Has to come before the trigger channel is selected below, as only existing entries can be
    // found.
    rebuildChannelCombos();

    // The depth is unsigned on the target: 0xFFFFFFFF asks for the most the
    // canvas keeps, not for a negative count.
    canvas->setBufferDepth(int(qMin(state.depth, quint32(xyGraph::maximumBufferDepth))));
    triggerLevel = state.level;
    samplingInterval = state.interval;
    canvas->setSamplePeriodFactor(samplingInterval);
    // Mode and slope arrive as 0 to 3. A code without an entry is kept, shown as an empty box, and
    // goes out unchanged with the next command.
    const Codec::Flags flags = Codec::unpackFlags(state.flags);
    triggerMode = flags.mode;
    slope = flags.slope;
    triggerChannel = state.triggerChannel;
    // Shows the depth the canvas holds, which may be less than the target asked for.
    bufferDepthEdit->setText(QString::number(canvas->bufferDepth));
    levelEdit->setText(QString::number(double(triggerLevel), 'g', 6));
    samplingIntervalEdit->setText(QString::number(samplingInterval));

    runBox->setChecked(flags.run);
    // The same rule as in sendControlCommand: no refresh while running.
    refreshStateButton->setEnabled(!flags.run);
    singleBox->setChecked(flags.single);

    selectByData(triggerModeBox, triggerMode);
    selectByData(slopeBox, slope);
    selectByData(triggerChannelBox, triggerChannel);

    // A period of 0 or NaN (or an interval of 0) is kept: the canvas then
    // draws neither grid nor traces until a usable state arrives.
    samplingPeriodEdit->setText(QString::number(double(state.period), 'g', 6));
    canvas->setSamplePeriod(state.period);
}

void PGuiItem_Oscilloscope_Widget::handleSignalInfo(const QByteArray& message)
{
    Codec::SignalInfo info;
    if (!Codec::parseSignalInfo(message, &info)) {
        warnMalformed(Codec::signalInfoId, message.size());
        return;
    }
    // An id that is already listed gets its new text in place, so repeated replies add no
    // duplicates. A name that applyAssignment copied into a channel earlier is not touched.
    const int index = signalBox->findData(info.signalId);
    if (index >= 0)
        signalBox->setItemText(index, info.name);
    else
        signalBox->addItem(info.name, info.signalId);
}

void PGuiItem_Oscilloscope_Widget::handleAssignment(const QByteArray& message)
{
    Codec::Assignment assignment;
    if (!Codec::parseAssignment(message, &assignment)) {
        warnMalformed(Codec::assignmentId, message.size());
        return;
    }
    // Not looked at here: the news came from the target, so it is not sent back as a command.
    // onAssignChannel does use it.
    bool changed = false;
    if (!applyAssignment(assignment.channelId, assignment.signalId, &changed))
        warnAndRefresh("Channel ID not found. Refresh command send");
}

void PGuiItem_Oscilloscope_Widget::handleSamples(const QByteArray& message)
{
    // Parsed on the stack: samples arrive at tens of thousands a second.
    Codec::Samples samples;
    if (!Codec::parseSamples(message, &samples)) {
        warnMalformed(Codec::samplesId, message.size());
        return;
    }
    // The target ends a single shot by itself, so the box is only unticked and no command goes
    // out.
    if (samples.lastOfSingle() && singleBox->isChecked())
        runBox->setChecked(false);
    // Both ids have to fit before a sample is stored. If channel 0 shows signal 5 and samples for
    // signal 7 arrive, they are dropped and the state is asked for again; drawn, they would appear
    // under the wrong name and unit.
    PGuiItem_OscilloscopeChannel_Widget* channel = channelById(samples.channelId);
    if (!channel) {
        warnAndRefresh("Channel ID not found. Refresh command send");
        return;
    }
    if (channel->plotChannel.signalId != samples.signalId) {
        warnAndRefresh("Channel ID / signal ID does not match. Refresh command send");
        return;
    }
    // Index 0 starts a new acquisition, so the old trace goes. Of messages that start at 0, 48 and
    // 96, the first clears and the other two add to it.
    if (samples.firstIndex == 0)
        channel->plotChannel.clear();
    channel->appendSamples(qint32(samples.firstIndex), samples.values, samples.n);
}

// --- Channels -----------------------------------------------------------------------

PGuiItem_OscilloscopeChannel_Widget* PGuiItem_Oscilloscope_Widget::channelById(quint16 channelId) const
{
    return PGuiItem_Plot::channelWithId(channels, &PGuiItem_OscilloscopeChannel_Widget::plotChannel, channelId);
}

// Shared by assignment replies and the user's choice in the signal box. Answers null when the
// channel id is unknown, and reports through changed whether the channel had another signal
// before.
PGuiItem_OscilloscopeChannel_Widget* PGuiItem_Oscilloscope_Widget::applyAssignment(quint16 channelId,
                                                                                  quint16 signalId, bool* changed)
{
    *changed = false;
    PGuiItem_OscilloscopeChannel_Widget* channel = channelById(channelId);
    if (!channel)
        return nullptr;
    xyGraphChannel& plot = channel->plotChannel;
    // Unit and trace are cleared even when the channel had no signal already; changed still stays
    // false then.
    if (signalId == noSignal) {
        if (plot.signalId != noSignal) {
            plot.signalId = noSignal;
            plot.name.clear();
            *changed = true;
        }
        plot.setUnitY(QString());
        plot.clear();
    } else {
        // The name is taken from the signal box as it is now. If the signal's info has not arrived
        // yet, name and unit stay empty.
        const int index = signalBox->findData(signalId);
        const QString name = index >= 0 ? signalBox->itemText(index) : QString();
        if (plot.signalId != signalId) {
            plot.signalId = signalId;
            plot.name = name;
            *changed = true;
        }
        // A repeated assignment of the same signal keeps the trace, the name and the unit.
        if (*changed) {
            // A name that ends in its unit, "speed (km/h)", gives "(km/h)".
            static const QRegularExpression unitPattern(QStringLiteral("(\\(.*?\\))"));
            // The first pair of brackets counts, brackets included: "p (abs) (bar)" gives "(abs)".
            const QRegularExpressionMatch match = unitPattern.match(name);
            plot.setUnitY(match.hasMatch() ? match.captured(1) : QString());
            plot.clear();
        }
    }
    // The name is put in last, so a "%1" inside it is not taken for a place marker.
    const QString text = QStringLiteral("CH%1: %2").arg(channelId).arg(plot.name);
    for (QComboBox* box : {triggerChannelBox, channelComboBox}) {
        const int index = box->findData(channelId);
        if (index >= 0)
            box->setItemText(index, text);
    }
    // The Channel box may be showing this very channel, so its fields are read again.
    onChannelSelectionChange();
    return channel;
}

void PGuiItem_Oscilloscope_Widget::rebuildChannelCombos()
{
    // Clearing the box loses the selection, so the id is remembered beforehand.
    quint16 shown = 0;
    const bool hadSelection = selectedId(channelComboBox, &shown);
    for (QComboBox* box : {triggerChannelBox, channelComboBox}) {
        box->clear();
        for (PGuiItem_OscilloscopeChannel_Widget* channel : qAsConst(channels)) {
            // A channel that shows a signal keeps its name, as its
            // assignment wrote it.
            const xyGraphChannel& plot = channel->plotChannel;
            box->addItem(plot.signalId != noSignal ? QStringLiteral("CH%1: %2").arg(plot.id).arg(plot.name)
                                                   : QStringLiteral("CH%1").arg(plot.id),
                         plot.id);
        }
    }
    // The trigger source stays the one the item sends; the channel box keeps
    // the channel it showed while that still exists.
    selectByData(triggerChannelBox, triggerChannel);
    // If the remembered channel is gone, the first entry stays selected, as a combo box picks it
    // when filling up from empty.
    if (hadSelection && channelComboBox->findData(shown) >= 0)
        selectByData(channelComboBox, shown);
}

bool PGuiItem_Oscilloscope_Widget::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    // Only channel items may be children; anything else is refused.
    auto* channel = dynamic_cast<PGuiItem_OscilloscopeChannel_Widget*>(child);
    if (!channel)
        return PGuiItem_Plot::refuseChild(this, child);
    // Enters the channel into the tree's child list, the channel list and the canvas;
    // removeOneTreeItemChild has to undo all three.
    PGuiItem_Plot::placeChannel(this, canvas, &PGuiItem_OscilloscopeChannel_Widget::plotChannel, childItems,
                                channels, channel, index);
    // handleState adds several channels in a row and rebuilds the lists once at the end.
    if (!creatingChannels)
        rebuildChannelCombos();
    return true;
}

void PGuiItem_Oscilloscope_Widget::removeOneTreeItemChild(AbstractTreeItem* child)
{
    PGuiItem_OscilloscopeChannel_Widget* channel = PGuiItem_Plot::channelItem(channels, child);
    if (!channel)
        return;
    childItems.removeOne(channel);
    channels.removeOne(channel);
    // The canvas knows the channel by a pointer to a member of the item, so it has to let go
    // before the item is deleted.
    canvas->removeChannel(&channel->plotChannel);
    // The item goes back to whoever removed it. While its children are
    // deleted, the channel is deleted next and stays our child until then:
    // taking it out of the window would walk the window's whole focus chain
    // once per channel.
    if (!isDeletingTreeItemChilds())
        channel->setParent(nullptr);
    rebuildChannelCombos();
}

// --- Face state -----------------------------------------------------------------

namespace {

// Keys of the saved map. faceState writes and takeFaceState reads under the same names, so after a
// renaming, maps saved before lose that entry.
const QString faceRun = QStringLiteral("run");
const QString faceSingle = QStringLiteral("single");
const QString faceTriggerMode = QStringLiteral("trigger-mode");
const QString faceSlope = QStringLiteral("slope");
const QString faceTriggerChannel = QStringLiteral("trigger-channel");
const QString faceLevel = QStringLiteral("level");
const QString faceInterval = QStringLiteral("interval");
const QString faceDepth = QStringLiteral("depth");
const QString facePeriod = QStringLiteral("period");
const QString faceSignals = QStringLiteral("signals");
const QString faceChannels = QStringLiteral("channels");
const QString faceId = QStringLiteral("id");
const QString faceName = QStringLiteral("name");
const QString faceUnit = QStringLiteral("unit");
const QString faceTrace = QStringLiteral("trace");
const QString faceShownChannel = QStringLiteral("shown-channel");

} // namespace

// Collects settings, signal list, channel assignments, traces and view in one map, which
// takeFaceState can put back without asking the target. An unset mode or slope is stored as -1.
QVariantMap PGuiItem_Oscilloscope_Widget::faceState() const
{
    QVariantMap state{{faceRun, runBox->isChecked()},
                      {faceSingle, singleBox->isChecked()},
                      {faceTriggerMode, triggerMode},
                      {faceSlope, slope},
                      {faceTriggerChannel, triggerChannel},
                      {faceLevel, double(triggerLevel)},
                      {faceInterval, samplingInterval},
                      {faceDepth, canvas->bufferDepth},
                      {facePeriod, double(canvas->samplePeriod)}};
    // "None" is left out because takeFaceState adds it itself; stored as well, it would be there
    // twice.
    QVariantList offered;
    for (int index = 0; index < signalBox->count(); ++index) {
        const quint16 id = quint16(signalBox->itemData(index).toUInt());
        if (id != noSignal)
            offered.append(QVariantMap{{faceId, id}, {faceName, signalBox->itemText(index)}});
    }
    state.insert(faceSignals, offered);
    QVariantList assigned;
    // Under the id key stands the signal's id. The channel itself is known only by its place in
    // the list, so the order has to stay that of the channels.
    for (const PGuiItem_OscilloscopeChannel_Widget* channel : channels) {
        const xyGraphChannel& plot = channel->plotChannel;
        assigned.append(QVariantMap{{faceId, plot.signalId},
                                    {faceName, plot.name},
                                    {faceUnit, plot.unitY},
                                    {faceTrace, PGuiItem_PlotFace::traceText(plot)}});
    }
    state.insert(faceChannels, assigned);
    quint16 shown = 0;
    // With nothing selected the key is missing, and takeFaceState then leaves the selection to
    // rebuildChannelCombos.
    if (selectedId(channelComboBox, &shown))
        state.insert(faceShownChannel, shown);
    PGuiItem_PlotFace::writeView(canvas, state);
    return state;
}

void PGuiItem_Oscilloscope_Widget::takeFaceState(const QVariantMap& state)
{
    // faceState writes this key in every map, so a map without it holds no state and changes
    // nothing.
    if (!state.contains(faceRun))
        return;
    // As a state reply sets them, with the numbers checked as the user's
    // entries are.
    const bool run = state.value(faceRun).toBool();
    runBox->setChecked(run);
    refreshStateButton->setEnabled(!run);
    singleBox->setChecked(state.value(faceSingle).toBool());
    // A missing key keeps the present value, for slope and trigger channel too.
    triggerMode = state.value(faceTriggerMode, triggerMode).toInt();
    slope = state.value(faceSlope, slope).toInt();
    triggerChannel = state.value(faceTriggerChannel, triggerChannel).toInt();
    const float level = state.value(faceLevel).toFloat();
    // Infinity and NaN leave the level as it was; a missing key reads as 0 and is taken.
    if (std::isfinite(level))
        triggerLevel = level;
    const uint interval = state.value(faceInterval).toUInt();
    // The interval has to fit the 16 bits of the command. 70000 is refused, and so is -1, which
    // reads as 4294967295; the old interval then stays.
    if (interval <= 0xFFFF) {
        samplingInterval = quint16(interval);
        canvas->setSamplePeriodFactor(samplingInterval);
    }
    canvas->setBufferDepth(state.value(faceDepth, canvas->bufferDepth).toInt());
    canvas->setSamplePeriod(state.value(facePeriod, double(canvas->samplePeriod)).toFloat());

    // The signals have to be listed before onChannelSelectionChange runs below, which looks up the
    // channel's signal in this box.
    signalBox->clear();
    signalBox->addItem(QStringLiteral("None"), noSignal);
    for (const QVariant& entry : state.value(faceSignals).toList()) {
        const QVariantMap offered = entry.toMap();
        signalBox->addItem(offered.value(faceName).toString(), quint16(offered.value(faceId).toUInt()));
    }
    const QVariantList assigned = state.value(faceChannels).toList();
    // Saved entries and channels are paired by position up to the shorter list. With 4 saved and 2
    // channels, the first two are used; with more channels than entries, the rest keep what they
    // have.
    for (int index = 0; index < channels.size() && index < assigned.size(); ++index) {
        const QVariantMap entry = assigned.at(index).toMap();
        xyGraphChannel& plot = channels.at(index)->plotChannel;
        // Written directly rather than through applyAssignment, which would take the name from the
        // signal box and clear the trace. A missing id means no signal.
        plot.signalId = quint16(entry.value(faceId, noSignal).toUInt());
        plot.name = entry.value(faceName).toString();
        plot.setUnitY(entry.value(faceUnit).toString());
        PGuiItem_PlotFace::takeTrace(plot, entry.value(faceTrace).toString());
    }
    // The channel lists name the channels' signals again, and the channel
    // box shows the channel it showed.
    rebuildChannelCombos();
    // Comes after the rebuild, which refills the box and would otherwise undo this choice.
    if (state.contains(faceShownChannel))
        selectByData(channelComboBox, quint16(state.value(faceShownChannel).toUInt()));

    bufferDepthEdit->setText(QString::number(canvas->bufferDepth));
    levelEdit->setText(QString::number(double(triggerLevel), 'g', 6));
    samplingIntervalEdit->setText(QString::number(samplingInterval));
    samplingPeriodEdit->setText(QString::number(double(canvas->samplePeriod), 'g', 6));
    // The boxes show the settings the next control command carries: no
    // entry for one the target has not told yet (-1), as in a new item, or
    // one they do not offer.
    for (const auto& pair : {qMakePair(triggerModeBox, triggerMode), qMakePair(slopeBox, slope),
                             qMakePair(triggerChannelBox, triggerChannel)})
        selectByData(pair.first, pair.second);
    // Selecting by code does not call the slot, so the Channel box's fields are filled by hand.
    onChannelSelectionChange();
    // The view comes last, when depth, period and traces are in place.
    PGuiItem_PlotFace::takeView(canvas, state);
}

// --- Slots ----------------------------------------------------------------------------

void PGuiItem_Oscilloscope_Widget::onControlChange()
{
    // The check box already has its new state when clicked arrives, so the command carries it.
    sendControlCommand();
}

void PGuiItem_Oscilloscope_Widget::onRefreshState()
{
    sendRefreshCommand();
}

// Fills the Channel box's fields from the selected channel. Called by the combo box, and by hand
// wherever code changes the selection or the channel behind it.
void PGuiItem_Oscilloscope_Widget::onChannelSelectionChange()
{
    quint16 channelId = 0;
    PGuiItem_OscilloscopeChannel_Widget* channel =
        selectedId(channelComboBox, &channelId) ? channelById(channelId) : nullptr;
    // Without a channel the fields are emptied, so they do not show the values of one that is
    // gone.
    if (!channel) {
        selectByData(signalBox, noSignal);
        visibleBox->setChecked(false);
        for (QLineEdit* edit : {offsetXEdit, offsetYEdit, unitPerDivYEdit, penWidthEdit})
            edit->clear();
        penColorBox->setCurrentIndex(-1);
        return;
    }
    // If the signal is not listed, for example right after resetControls, the box shows no entry
    // although the channel still has its signal.
    selectByData(signalBox, channel->plotChannel.signalId);
    visibleBox->setChecked(channel->getKavrioProperty(QStringLiteral("visible")).toString()
                           == QLatin1String("yes"));
    // The texts are read from the same properties that onChannelSettingChange writes, so the two
    // methods have to use the same names.
    offsetXEdit->setText(channel->getKavrioProperty(QStringLiteral("offset-x")).toString());
    offsetYEdit->setText(channel->getKavrioProperty(QStringLiteral("offset-y")).toString());
    unitPerDivYEdit->setText(channel->getKavrioProperty(QStringLiteral("unit-per-division-y")).toString());
    penWidthEdit->setText(channel->getKavrioProperty(QStringLiteral("pen-width")).toString());
    // A colour that is not in the list gives index -1 and an empty box.
    penColorBox->setCurrentIndex(penColorBox->findText(channel->getKavrioProperty(QStringLiteral("color")).toString()));
}

void PGuiItem_Oscilloscope_Widget::onAssignChannel()
{
    quint16 channelId = 0;
    quint16 signalId = 0;
    if (!selectedId(channelComboBox, &channelId) || !selectedId(signalBox, &signalId))
        return;
    bool changed = false;
    // The channel takes the signal at once, without waiting for the target's answer. Picking the
    // signal it already has sends nothing; picking "None" sends noSignal.
    if (applyAssignment(channelId, signalId, &changed) && changed)
        send(Codec::assignCommand(channelId, signalId));
}

void PGuiItem_Oscilloscope_Widget::onEditingFinished()
{
    // editingFinished also comes when a field merely loses focus. Each setting is therefore
    // compared with its stored value, and only a real difference sets changed.
    bool changed = false;
    bool parsed = false;

    const uint depth = bufferDepthEdit->text().toUInt(&parsed);
    if (parsed) {
        // toUInt refuses negative numbers and other text, so only the upper end needs a limit.
        const int bounded = int(qMin(depth, uint(xyGraph::maximumBufferDepth)));
        if (bounded != canvas->bufferDepth) {
            canvas->setBufferDepth(bounded);
            changed = true;
        }
    }
    // Rewritten in each case: the user sees the limited depth, or the old one when the text was no
    // number.
    bufferDepthEdit->setText(QString::number(canvas->bufferDepth));

    // A level that is no finite number would be sent as such and compare
    // unequal to itself for ever.
    const float level = levelEdit->text().toFloat(&parsed);
    if (parsed && std::isfinite(level)) {
        if (level != triggerLevel) {
            triggerLevel = level;
            changed = true;
        }
    } else {
        levelEdit->setText(QString::number(double(triggerLevel), 'g', 6));
    }

    // The command carries the interval in 16 bits: a larger one is refused
    // rather than cut.
    const uint interval = samplingIntervalEdit->text().toUInt(&parsed);
    // 65535 is the largest interval taken; for 70000 the field goes back to the stored value.
    if (parsed && interval <= 0xFFFF) {
        if (interval != samplingInterval) {
            samplingInterval = quint16(interval);
            canvas->setSamplePeriodFactor(samplingInterval);
            changed = true;
        }
    } else {
        samplingIntervalEdit->setText(QString::number(samplingInterval));
    }

    // An empty selection (a code the boxes do not offer) is no choice.
    for (const auto& pair : {qMakePair(triggerModeBox, &triggerMode), qMakePair(slopeBox, &slope),
                             qMakePair(triggerChannelBox, &triggerChannel)}) {
        // The pair holds a pointer to the member, so one loop can compare and update all three
        // settings.
        const QVariant data = pair.first->currentData();
        if (data.isValid() && data.toInt() != *pair.second) {
            *pair.second = data.toInt();
            changed = true;
        }
    }

    // The period concerns the canvas alone. The control command has no field for it, so changed is
    // left as it is.
    const float period = samplingPeriodEdit->text().toFloat(&parsed);
    if (parsed) {
        if (period != canvas->samplePeriod)
            canvas->setSamplePeriod(period);
    } else {
        samplingPeriodEdit->setText(QString::number(double(canvas->samplePeriod), 'g', 6));
    }

    // With "Zoom All" the box says -1 while the canvas holds the time it worked out, so the two
    // differ and the canvas is told again.
    const float timePerDivision = timePerDivBox->currentData().toFloat();
    if (timePerDivision != canvas->timePerDivision) {
        canvas->setTimePerDivision(timePerDivision);
        // Time per division is a property of the item, so the change is reported as one; it is not
        // part of the command.
        raiseDataChanged();
    }

    // However many settings differ, one command carries them together.
    if (changed)
        sendControlCommand();
}

void PGuiItem_Oscilloscope_Widget::onChannelSettingChange()
{
    quint16 channelId = 0;
    PGuiItem_OscilloscopeChannel_Widget* channel =
        selectedId(channelComboBox, &channelId) ? channelById(channelId) : nullptr;
    // With no channel selected the fields are empty and there is nothing to write them to.
    if (!channel)
        return;
    // All six fields are written whichever one changed. They affect the drawing only, so nothing
    // is sent to the target.
    channel->setKavrioProperty(QStringLiteral("visible"),
                               visibleBox->isChecked() ? QStringLiteral("yes") : QStringLiteral("no"));
    channel->setKavrioProperty(QStringLiteral("offset-x"), offsetXEdit->text());
    channel->setKavrioProperty(QStringLiteral("offset-y"), offsetYEdit->text());
    channel->setKavrioProperty(QStringLiteral("unit-per-division-y"), unitPerDivYEdit->text());
    channel->setKavrioProperty(QStringLiteral("color"), penColorBox->currentText());
    channel->setKavrioProperty(QStringLiteral("pen-width"), penWidthEdit->text());
}

void PGuiItem_Oscilloscope_Widget::onZoomReset()
{
    canvas->resetView();
}

void PGuiItem_Oscilloscope_Widget::onChannelSelected(xyGraphChannel::ChannelId channelId)
{
    // The canvas reports an id; if it has no item here, the press is ignored.
    PGuiItem_OscilloscopeChannel_Widget* channel = channelById(channelId);
    if (!channel)
        return;
    selectByData(channelComboBox, channelId);
    // Called by hand because a selection made by code does not emit activated.
    onChannelSelectionChange();
    // Outside edit mode a press only selects the channel; opening its properties and dragging it
    // belong to editing.
    if (!editMode)
        return;
    emit startEditProperty(channel);
    // A channel has no widget of its own to press: the press on its legend
    // box drags it.
    startDrag(channel, nullptr);
}

void PGuiItem_Oscilloscope_Widget::onBtControlClicked()
{
    // Hides the boxes of the other buttons first, so one group shows at a time. This hides the
    // panel too, so it has to be shown again.
    onBtHideBoxesClicked();
    controlBox->show();
    triggerBox->show();
    sidePanel->show();
}

void PGuiItem_Oscilloscope_Widget::onBtInfoClicked()
{
    onBtHideBoxesClicked();
    zoomBox->show();
    // Shown after its box: a child of a hidden panel stays invisible until the panel itself is
    // shown, so both appear together.
    sidePanel->show();
}

void PGuiItem_Oscilloscope_Widget::onBtChannelClicked()
{
    onBtHideBoxesClicked();
    channelBox->show();
    sidePanel->show();
}

void PGuiItem_Oscilloscope_Widget::onBtHideBoxesClicked()
{
    // The panel is in the list as well, which hands its width to the canvas. The methods that show
    // a box call this first and therefore end with sidePanel->show().
    for (QGroupBox* box : {zoomBox, controlBox, triggerBox, channelBox, sidePanel})
        box->hide();
}
