#include "PGuiItem_Graph_Widget.h"

#include "KavrioProperty.h"
#include "PGuiItem_Channel_Widget.h"
#include "PGuiItem_Plot.h"
#include "PGuiItem_PlotFace.h"
#include "PGuiItem_SidePanel.h"
#include "xyGraph.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

const QString keyBufferDepth = QStringLiteral("buffer-depth");
const QString keyMultiChannel = QStringLiteral("multi-channel");
const QString keyLegendPos = QStringLiteral("legend-pos");
const QString keyTimePerDivisionX = QStringLiteral("time-per-division-x");

bool isOwnProperty(const QString& name)
{
    return name == keyBufferDepth || name == keyMultiChannel || name == keyTimePerDivisionX
           || PGuiItem_Plot::isCanvasProperty(name);
}

// A group box that only structures the layout; style sheets draw it without
// a frame.
QGroupBox* layoutBox(QWidget* parent)
{
    auto* box = new QGroupBox(parent);
    box->setProperty("layout-item", true);
    return box;
}

} // namespace

PGuiItem_Graph_Widget::PGuiItem_Graph_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("graph"), true, true, false, QStringLiteral("vertical"))
{
    Q_INIT_RESOURCE(PGuiItem_Graph_Widget);
    displayName = QStringLiteral("Graph");

    canvas = new xyGraph(this);
    scaleLabel = new QLabel(this);
    positionLabel = new QLabel(this);
    canvas->scaleLabel = scaleLabel;
    canvas->cursorLabel = positionLabel;

    // Only the channels bind signals.
    for (const char* key : {"data-in", "data-out", "auto-connect", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);

    auto append = [this](const QString& key, KavrioProperty::InputType inputType, const char* defaultValue,
                         const char* doc) {
        auto* property = appendProperty(
            new KavrioProperty(key, inputType, true, QString::fromLatin1(defaultValue), false, false));
        property->setDoc(QString::fromLatin1(doc));
        return property;
    };
    append(keyBufferDepth, KavrioProperty::InputType_lineEdit, "6000", "Buffer depth")
        ->setValidator(new QIntValidator());
    append(keyMultiChannel, KavrioProperty::InputType_checkBox, "false",
           "Enable / disable display in multi-channel fashion")
        ->setSupportedVersion(Version(QStringLiteral("2.37")), Version(-1, 0, 0));
    // -1 asks the canvas to fit the whole buffer into the plot; 0 or another
    // negative time per division gives no picture.
    PGuiItem_Plot::appendProperties(this, "0", KavrioProperty::NumberRule_positiveOrMinusOne);
    PGuiItem_Plot::setCanvasDefaults(this, canvas);
    PGuiItem_Plot::setStyleSheetDoc(this, QStringLiteral("PGuiItem_Graph_Widget"),
                                    {PGuiItem_Plot::LegendColor, PGuiItem_Plot::GridColor, PGuiItem_Plot::AxisColor});

    buildLayout();
    canvas->installEventFilter(this);
    // A press on a channel's legend box drags the channel at once.
    passFacePresses(canvas);
    installEventFilter(this);
    canvas->setRunning(true);
    canvas->setAutoscroll(1);

    acceptedChildTypes.append(QStringLiteral("channel"));
    onBtControlClicked();
}

PGuiItem_Graph_Widget::~PGuiItem_Graph_Widget()
{
    // The channel items leave the canvas one by one before it goes with the
    // widget; each is deleted right after it leaves, so it is not handed
    // back first (see removeOneTreeItemChild).
    deleteTreeItemChilds();
}

QSize PGuiItem_Graph_Widget::minimumSizeHint() const
{
    // A fixed minimum height would override what the layout asks for the
    // canvas: the strips of the channels beyond it would be cut.
    const QSize least = Plugin_GuiItem_Widget::minimumSizeHint();
    return QSize(least.width(), qMax(least.height(), minimumGraphHeight));
}

void PGuiItem_Graph_Widget::buildLayout()
{
    frameLayout->addWidget(titleLabel);
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    plotBox = layoutBox(this);
    auto* plotLayout = new QHBoxLayout(plotBox);
    frameLayout->addWidget(plotBox);

    bottomBox = layoutBox(this);
    frameLayout->addWidget(bottomBox);
    // Channels never go into this layout: they have no widget on the panel.
    childLayout = createLayout(bottomBox, QStringLiteral("horizontal"));
    childLayout->addWidget(scaleLabel);
    // The cursor's time keeps its distance from the scale text, also where
    // the row gives each no more than it asks for.
    positionLabel->setIndent(3 * positionLabel->fontMetrics().averageCharWidth());
    childLayout->addWidget(positionLabel);
    auto addButton = [this](const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setMaximumWidth(60);
        childLayout->addWidget(button);
        return button;
    };
    QPushButton* controlButton = addButton(QStringLiteral("Control"));
    QPushButton* infoButton = addButton(QStringLiteral("Info"));
    QPushButton* hideButton = addButton(QStringLiteral("Hide"));

    plotLayout->addWidget(canvas);
    connect(canvas, &xyGraph::channelSelected, this, &PGuiItem_Graph_Widget::onChannelSelected);

    sidePanel = layoutBox(this);
    sidePanel->setMinimumWidth(300);
    auto* sideLayout = new QVBoxLayout(sidePanel);
    // Short of width, the panel narrows and scrolls before the plot does.
    new PGuiItem_SidePanel(sidePanel, canvas, plotLayout, this);

    zoomBox = new QGroupBox(QStringLiteral("Zoom"), this);
    auto* zoomLayout = new QFormLayout(zoomBox);
    for (const char* help : {"Move scope: Mouse left click & drag", "Zoom in/out: Mouse wheel",
                             "Zoom box: Mouse wheel click & drag", "Zoom X: ALT + Mouse wheel",
                             "Zoom Y: CTRL + Mouse wheel"})
        zoomLayout->addRow(new QLabel(QString::fromLatin1(help), this));
    sideLayout->addWidget(zoomBox);

    controlBox = new QGroupBox(QStringLiteral("Control"), this);
    auto* controlLayout = new QFormLayout(controlBox);
    auto* resetButton = new QPushButton(QStringLiteral("Reset zoom"), this);
    controlLayout->addRow(resetButton);
    runStopBox = new QCheckBox(QStringLiteral("Run/Stop"), this);
    runStopBox->setChecked(true);
    controlLayout->addRow(runStopBox);
    sideLayout->addWidget(controlBox);

    connect(runStopBox, &QCheckBox::clicked, this, &PGuiItem_Graph_Widget::onControlChange);
    connect(resetButton, &QPushButton::released, this, &PGuiItem_Graph_Widget::onZoomReset);
    connect(controlButton, &QPushButton::clicked, this, &PGuiItem_Graph_Widget::onBtControlClicked);
    connect(infoButton, &QPushButton::clicked, this, &PGuiItem_Graph_Widget::onBtInfoClicked);
    connect(hideButton, &QPushButton::clicked, this, &PGuiItem_Graph_Widget::onBtHideBoxesClicked);
}

// --- Properties -------------------------------------------------------------------

QVariant PGuiItem_Graph_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (!isOwnProperty(name))
        return Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    if (getKavrioProperty(name) == value)
        return value;

    // A time per division of 0 or below other than -1 is refused where it is
    // typed or read from a file (the property's rule); what reaches here (a
    // script's value) is passed to the canvas as given, which copes.
    if (PGuiItem_Plot::isCanvasProperty(name)) {
        PGuiItem_Plot::apply(canvas, name, value);
    } else if (name == keyTimePerDivisionX) {
        canvas->setTimePerDivision(value.toFloat());
    } else if (name == keyBufferDepth) {
        canvas->setBufferDepth(bufferDepthOf(value));
    } else if (name == keyMultiChannel) {
        canvas->setMultiChannel(value.toBool());
        kavrioProperty(keyLegendPos)->setOptions(PGuiItem_Plot::legendOptions(canvas->multiChannel));
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

int PGuiItem_Graph_Widget::bufferDepthOf(const QVariant& value)
{
    // Files hold the depth as an unsigned number; one beyond what a channel
    // can keep, or a negative one, is brought into range rather than wrapped
    // into a negative count. Text that is no number (a script's: a file's is
    // refused before it comes here) gives 0.
    bool isNumber = false;
    double depth = double(value.toLongLong(&isNumber));
    if (!isNumber) {
        depth = value.toDouble(&isNumber);
        if (!isNumber || std::isnan(depth))
            return 0;
    }
    const double bounded = qBound(0.0, std::trunc(depth), double(xyGraph::maximumBufferDepth));
    // Said as the other lines of a load say theirs: naming the item, on the
    // program's warning output.
    if (bounded != depth)
        qWarning("%s", qUtf8Printable(QStringLiteral("%1 only supports %2 from 0 to %3, found: '%4'. Value set to %5")
                                          .arg(getItemName(), keyBufferDepth,
                                               QString::number(xyGraph::maximumBufferDepth), value.toString(),
                                               QString::number(int(bounded)))));
    return int(bounded);
}

QVariant PGuiItem_Graph_Widget::getKavrioProperty(QString name) const
{
    if (PGuiItem_Plot::isCanvasProperty(name))
        return PGuiItem_Plot::read(canvas, name);
    if (name == keyTimePerDivisionX)
        return canvas->timePerDivision;
    if (name == keyBufferDepth)
        return canvas->bufferDepth;
    if (name == keyMultiChannel)
        return canvas->multiChannel;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

bool PGuiItem_Graph_Widget::acceptsDataItem(DataItem*)
{
    return false;
}

QWidget* PGuiItem_Graph_Widget::childWidgetAt(const QPoint& point)
{
    const xyGraphChannel* found = canvas->channelAt(canvas->mapFrom(this, point));
    PGuiItem_Channel_Widget* channel =
        PGuiItem_Plot::channelOf(channels, &PGuiItem_Channel_Widget::graphChannel, found);
    if (channel)
        return channel;
    return this;
}

AbstractTreeItem* PGuiItem_Graph_Widget::createInstance()
{
    return new PGuiItem_Graph_Widget(getPlugin());
}

QString PGuiItem_Graph_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/graphImages/toolIcon.png");
}

// --- Face state -----------------------------------------------------------------

namespace {

const QString keyRun = QStringLiteral("run");
const QString keyTraces = QStringLiteral("traces");

} // namespace

QVariantMap PGuiItem_Graph_Widget::faceState() const
{
    QVariantMap state;
    state.insert(keyRun, runStopBox->isChecked());
    PGuiItem_PlotFace::writeView(canvas, state);
    QVariantList traces;
    for (const PGuiItem_Channel_Widget* channel : channels)
        traces.append(PGuiItem_PlotFace::traceText(channel->graphChannel));
    state.insert(keyTraces, traces);
    return state;
}

void PGuiItem_Graph_Widget::takeFaceState(const QVariantMap& state)
{
    if (state.contains(keyRun)) {
        // Stopped, the channels keep the lines they are given below, as
        // Run/Stop keeps them: no clearing here.
        const bool run = state.value(keyRun).toBool();
        runStopBox->setChecked(run);
        for (PGuiItem_Channel_Widget* channel : qAsConst(channels))
            channel->running = run;
    }
    PGuiItem_PlotFace::takeView(canvas, state);
    const QVariantList traces = state.value(keyTraces).toList();
    if (traces.size() != channels.size())
        return;
    for (int index = 0; index < channels.size(); ++index) {
        const QString trace = traces.at(index).toString();
        if (!trace.isEmpty())
            PGuiItem_PlotFace::takeTrace(channels.at(index)->graphChannel, trace);
    }
    canvas->update();
}

// --- Colours set by style sheets ----------------------------------------------------

void PGuiItem_Graph_Widget::setLegendColor(const QColor& color)
{
    legendColor = color;
    PGuiItem_Plot::setLegendColor(channels, &PGuiItem_Channel_Widget::graphChannel, color);
}

void PGuiItem_Graph_Widget::setGridColor(const QColor& color)
{
    gridColor = color;
    PGuiItem_Plot::setGridColor(canvas, color);
}

void PGuiItem_Graph_Widget::setAxisColor(const QColor& color)
{
    axisColor = color;
    PGuiItem_Plot::setAxisColor(canvas, color);
}

// --- Slots ----------------------------------------------------------------------------

void PGuiItem_Graph_Widget::onControlChange()
{
    // Stopping freezes the lines as they are; starting again begins them
    // afresh.
    const bool run = runStopBox->isChecked();
    for (PGuiItem_Channel_Widget* channel : qAsConst(channels)) {
        if (channel->running == run)
            continue;
        channel->running = run;
        if (run)
            channel->graphChannel.clear();
    }
}

void PGuiItem_Graph_Widget::onZoomReset()
{
    canvas->resetView();
}

void PGuiItem_Graph_Widget::onChannelSelected(xyGraphChannel::ChannelId channelId)
{
    if (!editMode)
        return;
    PGuiItem_Channel_Widget* channel =
        PGuiItem_Plot::channelWithId(channels, &PGuiItem_Channel_Widget::graphChannel, channelId);
    if (!channel)
        return;
    emit startEditProperty(channel);
    // A channel has no widget of its own to press: the press on its legend
    // box drags it.
    startDrag(channel, nullptr);
}

void PGuiItem_Graph_Widget::onBtControlClicked()
{
    onBtHideBoxesClicked();
    controlBox->show();
    sidePanel->show();
}

void PGuiItem_Graph_Widget::onBtInfoClicked()
{
    onBtHideBoxesClicked();
    zoomBox->show();
    sidePanel->show();
}

void PGuiItem_Graph_Widget::onBtHideBoxesClicked()
{
    controlBox->hide();
    zoomBox->hide();
    sidePanel->hide();
}

// --- Children ---------------------------------------------------------------------------

bool PGuiItem_Graph_Widget::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    auto* channel = dynamic_cast<PGuiItem_Channel_Widget*>(child);
    if (!channel)
        return PGuiItem_Plot::refuseChild(this, child);
    channel->running = runStopBox->isChecked();
    PGuiItem_Plot::placeChannel(this, canvas, &PGuiItem_Channel_Widget::graphChannel, childItems, channels, channel,
                                index);
    return true;
}

void PGuiItem_Graph_Widget::removeOneTreeItemChild(AbstractTreeItem* child)
{
    PGuiItem_Channel_Widget* channel = PGuiItem_Plot::channelItem(channels, child);
    if (!channel)
        return;
    childItems.removeOne(channel);
    channels.removeOne(channel);
    canvas->removeChannel(&channel->graphChannel);
    // The item goes back to whoever removed it; the graph no longer owns its
    // widget. While its children are deleted, the channel is deleted next and
    // stays our child until then: taking it out of the window would walk
    // the window's whole focus chain once per channel.
    if (!isDeletingTreeItemChilds())
        channel->setParent(nullptr);
}
