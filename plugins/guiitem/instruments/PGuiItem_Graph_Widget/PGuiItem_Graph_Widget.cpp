#include "PGuiItem_Graph_Widget.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "PGuiItem_Channel_Widget.h"
#include "xyGraph.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QtDebug>

#include <cmath>
#include <utility>

namespace {

const QString keyBufferDepth = QStringLiteral("buffer-depth");
const QString keyMultiChannel = QStringLiteral("multi-channel");
const QString keyLegendPos = QStringLiteral("legend-pos");
const QString keyDivisionX = QStringLiteral("division-x");
const QString keyDivisionY = QStringLiteral("division-y");
const QString keyOffsetY = QStringLiteral("offset-y");
const QString keyTimePerDivisionX = QStringLiteral("time-per-division-x");
const QString keyUnitX = QStringLiteral("unit-x");

const QString textLeft = QStringLiteral("left");
const QString textTop = QStringLiteral("top");
const QString textRight = QStringLiteral("right");
const QString textBottom = QStringLiteral("bottom");

constexpr int legendLeft = 1;
constexpr int legendTop = 2;
constexpr int legendRight = 4;
constexpr int legendBottom = 8;

bool isOwnProperty(const QString& name)
{
    for (const QString* key : {&keyBufferDepth, &keyMultiChannel, &keyLegendPos, &keyDivisionX, &keyDivisionY,
                               &keyOffsetY, &keyTimePerDivisionX, &keyUnitX}) {
        if (name == *key)
            return true;
    }
    return false;
}

QStringList legendOptions(bool multiChannel)
{
    // Channels stack downward in multi-channel mode: the legend stands beside
    // them only.
    if (multiChannel)
        return {textLeft, textRight};
    return {textLeft, textTop, textRight, textBottom};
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
    setMinimumHeight(250);

    // Only the channels bind signals.
    for (const char* key : {"data-in", "data-out", "auto-connect", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);

    const Version since237(QStringLiteral("2.37"));
    const Version open(-1, 0, 0);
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
        ->setSupportedVersion(since237, open);
    KavrioProperty* legend =
        append(keyLegendPos, KavrioProperty::InputType_comboBox, "top", "Define the legend position");
    legend->setOptions(legendOptions(false));
    legend->setSupportedVersion(since237, open);
    canvas->setLegendPosition(legendTop);
    append(keyDivisionX, KavrioProperty::InputType_lineEdit, "10", "Number of division on the X axis")
        ->setValidator(new QIntValidator());
    append(keyDivisionY, KavrioProperty::InputType_lineEdit, "10", "Number of division on the Y axis")
        ->setValidator(new QIntValidator());
    canvas->setDivisions(kavrioProperty(keyDivisionX)->getDefaultValue().toInt(),
                         kavrioProperty(keyDivisionY)->getDefaultValue().toInt());
    append(keyOffsetY, KavrioProperty::InputType_lineEdit, "0", "Origin line Y axis offset in division")
        ->setValidator(new QDoubleValidator());
    // The origin line starts in the middle of the plot.
    canvas->setScroll(QPointF(0.0, 5.0));
    append(keyTimePerDivisionX, KavrioProperty::InputType_lineEdit, "1", "Time per division on the X axis in s")
        ->setValidator(new QDoubleValidator());
    KavrioProperty* unitProperty =
        append(keyUnitX, KavrioProperty::InputType_lineEdit, "s", "Unit label for the X axis");
    unitProperty->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_unit));
    canvas->setUnitX(unitProperty->getDefaultValue().toString());

    // The style-sheet help lists the graph's element and the Qt properties
    // through which a style sheet colours it.
    if (KavrioProperty* styleSheet = kavrioProperty(QStringLiteral("style-sheet"))) {
        auto row = [this](QStringList cells) { return appendDocTableRow(std::move(cells), QStringLiteral("td")); };
        QString text = QStringLiteral("Widget class: PGuiItem_Graph_Widget<br/>Elements:<table>  ");
        text += appendDocTableHeader({QStringLiteral("Element"), QStringLiteral("Class"), QStringLiteral("ID")});
        text += row({QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")});
        text += QStringLiteral("</table> css properties:<table>  ");
        text += appendDocTableHeader({QStringLiteral("Property name"), QStringLiteral("Assigned to")});
        text += row({QStringLiteral("qproperty-legend_color"), QStringLiteral("Color of the legend text")});
        text += row({QStringLiteral("qproperty-grid_color"), QStringLiteral("Color of the grid")});
        text += row({QStringLiteral("qproperty-axis_color"), QStringLiteral("Color of the axis")});
        text += QStringLiteral("</table> See the <a href=':/help/stylesheet.html'>style sheet</a> page for more "
                               "information on style sheet.");
        styleSheet->setDoc(text);
    }

    buildLayout();
    canvas->installEventFilter(this);
    installEventFilter(this);
    canvas->setRunning(true);
    canvas->setAutoscroll(1);

    acceptedChildTypes.append(QStringLiteral("channel"));
    onBtControlClicked();
}

PGuiItem_Graph_Widget::~PGuiItem_Graph_Widget()
{
    // The channel items leave the canvas one by one before it goes with the
    // widget.
    deleteTreeItemChilds();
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
    plotLayout->addWidget(sidePanel);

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

    // Values that make no picture (no divisions, no time per division, a
    // non-finite origin) are kept as given; the canvas then draws no grid
    // and no lines.
    if (name == keyDivisionX) {
        canvas->setDivisions(value.toInt(), canvas->view.divisionsY);
    } else if (name == keyDivisionY) {
        canvas->setDivisions(canvas->view.divisionsX, value.toInt());
    } else if (name == keyOffsetY) {
        canvas->setScroll(QPointF(canvas->view.scrollChX, value.toDouble()));
    } else if (name == keyTimePerDivisionX) {
        canvas->setTimePerDivision(value.toFloat());
    } else if (name == keyUnitX) {
        canvas->setUnitX(value.toString());
    } else if (name == keyBufferDepth) {
        canvas->setBufferDepth(bufferDepthOf(value));
    } else if (name == keyMultiChannel) {
        canvas->setMultiChannel(value.toBool());
        kavrioProperty(keyLegendPos)->setOptions(legendOptions(canvas->multiChannel));
    } else if (name == keyLegendPos) {
        const QString text = value.toString();
        if (text == textLeft)
            canvas->setLegendPosition(legendLeft);
        else if (text == textTop)
            canvas->setLegendPosition(legendTop);
        else if (text == textRight)
            canvas->setLegendPosition(legendRight);
        else if (text == textBottom)
            canvas->setLegendPosition(legendBottom);
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

int PGuiItem_Graph_Widget::bufferDepthOf(const QVariant& value)
{
    // Files hold the depth as an unsigned number; one beyond what a channel
    // can keep, or a negative one, is brought into range rather than wrapped
    // into a negative count. Text that is no number gives 0, as elsewhere.
    bool isNumber = false;
    double depth = double(value.toLongLong(&isNumber));
    if (!isNumber) {
        depth = value.toDouble(&isNumber);
        if (!isNumber || std::isnan(depth))
            return 0;
    }
    const double bounded = qBound(0.0, std::trunc(depth), double(xyGraph::maximumBufferDepth));
    if (bounded != depth)
        log(QvLog_Interface::Type_warning,
            QStringLiteral("Property '%1' only supports values from 0 to %2, found: '%3'. Value set to %4")
                .arg(keyBufferDepth, QString::number(xyGraph::maximumBufferDepth), value.toString(),
                     QString::number(int(bounded))));
    return int(bounded);
}

QVariant PGuiItem_Graph_Widget::getKavrioProperty(QString name) const
{
    if (name == keyDivisionX)
        return canvas->view.divisionsX;
    if (name == keyDivisionY)
        return canvas->view.divisionsY;
    if (name == keyOffsetY)
        return canvas->view.scrollY;
    if (name == keyTimePerDivisionX)
        return double(canvas->timePerDivision);
    if (name == keyUnitX)
        return canvas->unitX;
    if (name == keyBufferDepth)
        return canvas->bufferDepth;
    if (name == keyMultiChannel)
        return canvas->multiChannel;
    if (name == keyLegendPos) {
        switch (canvas->legendPosition) {
        case legendLeft:
            return textLeft;
        case legendTop:
            return textTop;
        case legendRight:
            return textRight;
        case legendBottom:
            return textBottom;
        default:
            return QString();
        }
    }
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

bool PGuiItem_Graph_Widget::acceptsDataItem(DataItem*)
{
    return false;
}

QWidget* PGuiItem_Graph_Widget::childWidgetAt(const QPoint& point)
{
    const xyGraphChannel* found = canvas->channelAt(canvas->mapFrom(this, point));
    if (found) {
        for (PGuiItem_Channel_Widget* channel : qAsConst(channels)) {
            if (&channel->graphChannel == found)
                return channel;
        }
    }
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

// --- Colours set by style sheets ----------------------------------------------------

void PGuiItem_Graph_Widget::setLegendColor(const QColor& color)
{
    legendColor = color;
    for (PGuiItem_Channel_Widget* channel : qAsConst(channels))
        channel->graphChannel.textPen.setColor(color);
}

void PGuiItem_Graph_Widget::setGridColor(const QColor& color)
{
    gridColor = color;
    canvas->view.gridPen.setColor(color);
    canvas->framePen.setColor(color);
}

void PGuiItem_Graph_Widget::setAxisColor(const QColor& color)
{
    axisColor = color;
    canvas->view.axisPen.setColor(color);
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
    for (PGuiItem_Channel_Widget* channel : qAsConst(channels)) {
        if (channel->graphChannel.id == channelId) {
            emit startEditProperty(channel);
            // A channel has no widget of its own to press: the press on its
            // legend box drags it.
            startDrag(channel, nullptr);
            return;
        }
    }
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
    if (!channel) {
        if (child)
            qCritical().noquote() << QStringLiteral("Can't add '%1' to '%2'")
                                         .arg(child->getTreeItemFullInfoPath(), getTreeItemFullInfoPath());
        return false;
    }
    channel->running = runStopBox->isChecked();
    canvas->addChannel(&channel->graphChannel);
    if (index < 0 || index > channels.size())
        index = channels.size();
    childItems.insert(index, channel);
    channels.insert(index, channel);
    // A channel has nothing to show of its own: it hangs from the graph,
    // hidden, and never becomes a window or a row of the panel.
    channel->setParent(this);
    channel->hide();
    return true;
}

void PGuiItem_Graph_Widget::removeOneTreeItemChild(AbstractTreeItem* child)
{
    // Looked up by address: a channel that is being destroyed no longer
    // answers a dynamic cast.
    PGuiItem_Channel_Widget* channel = nullptr;
    for (PGuiItem_Channel_Widget* candidate : qAsConst(channels)) {
        if (static_cast<AbstractTreeItem*>(candidate) == child) {
            channel = candidate;
            break;
        }
    }
    if (!channel)
        return;
    childItems.removeOne(channel);
    channels.removeOne(channel);
    canvas->removeChannel(&channel->graphChannel);
    // The item goes back to whoever removed it; the graph no longer owns its
    // widget.
    channel->setParent(nullptr);
}
