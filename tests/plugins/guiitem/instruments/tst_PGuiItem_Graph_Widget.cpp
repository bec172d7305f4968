// The graph item: its properties as the canvas keeps them, its channels,
// the side panel, legend clicks in edit mode (which open and drag a
// channel), the drop look-up, style-sheet colours, and bad input from files
// and a seeded random run.
#include "InstrumentsFixture.h"

#include "DataItem.h"
#include "LogCapture.h"
#include "PGuiItem_Channel_Widget.h"
#include "PGuiItem_Graph_Widget.h"
#include "PluginInterface_GuiItem.h"
#include "Signal_PortOwnerDummy.h"
#include "Signal_PortOut.h"
#include "xyGraph.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>

namespace {

const double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

class GraphItem : public InstrumentsFixture
{
protected:
    static QGroupBox* boxTitled(QWidget* graph, const QString& title)
    {
        for (QGroupBox* box : graph->findChildren<QGroupBox*>()) {
            if (box->title() == title)
                return box;
        }
        return nullptr;
    }

    // The zoom, pan and scroll that the canvas keeps from tick to tick and
    // gesture to gesture stay numbers, whatever it was given.
    static void expectFiniteView(const xyGraph* canvas)
    {
        const xyGraphView& view = canvas->view;
        for (double value : {view.zoomX, view.zoomY, view.panX, view.panY, view.scrollChX, view.scrollX})
            EXPECT_TRUE(std::isfinite(value)) << value;
    }

    // Sound settings again: the view is usable, nothing in it is NaN or
    // infinite any more.
    static void expectSoundAfterRepair(PGuiItem_Graph_Widget* graph)
    {
        const QList<QPair<const char*, const char*>> sound{
            {"buffer-depth", "6000"}, {"division-x", "10"}, {"division-y", "10"},       {"time-per-division-x", "1"},
            {"offset-y", "5"},        {"multi-channel", "false"}, {"legend-pos", "top"},
        };
        for (const auto& setting : sound)
            graph->setKavrioProperty(setting.first, setting.second);
        // The canvas's tick (every 100 ms) has its turns.
        ASSERT_TRUE(runTimerTurns(100, 2));
        graph->grab();
        const xyGraphView& view = graph->getCanvas()->view;
        EXPECT_TRUE(view.isUsable()) << view.width << "x" << view.height << " div " << view.divisionsX << " "
                                     << view.divisionsY << " units " << view.unitsPerDivX() << " "
                                     << view.unitsPerDivY() << " zoom " << view.zoomX << " " << view.zoomY;
        for (double value : {view.zoomX, view.zoomY, view.panX, view.panY, view.panChX, view.panChY,
                             view.scrollChX, view.scrollChY, view.scrollX, view.scrollY})
            EXPECT_TRUE(std::isfinite(value)) << value;
    }

    LogCapture log;
};

const char* const styleSheetDoc =
    "Widget class: PGuiItem_Graph_Widget<br/>Elements:<table>  <tr style='background-color:#B7DEE8'><th>Element</th>"
    "<th>Class</th><th>ID</th></tr><tr style='background-color:#DAEEF3'><td>Title label</td><td>QLabel</td>"
    "<td>__title</td></tr></table> css properties:<table>  <tr style='background-color:#B7DEE8'><th>Property "
    "name</th><th>Assigned to</th></tr><tr style='background-color:#DAEEF3'><td>qproperty-legend_color</td><td>Color "
    "of the legend text</td></tr><tr style='background-color:#B7DEE8'><td>qproperty-grid_color</td><td>Color of the "
    "grid</td></tr><tr style='background-color:#DAEEF3'><td>qproperty-axis_color</td><td>Color of the axis</td></tr>"
    "</table> See the <a href=':/help/stylesheet.html'>style sheet</a> page for more information on style sheet.";

// The two readings of a property that can hold NaN: equal, or both NaN.
bool sameReading(const QVariant& actual, const QVariant& expected)
{
    // Floats and doubles alike.
    if (expected.type() == QVariant::Double && std::isnan(expected.toDouble()))
        return (actual.type() == QVariant::Double || actual.userType() == QMetaType::Float)
               && std::isnan(actual.toDouble());
    return actual == expected;
}

} // namespace

// A new graph, as the tool box places it.
TEST_F(GraphItem, NewGraph)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    ASSERT_NE(graph, nullptr);
    const QList<QPair<const char*, QVariant>> defaults{
        {"division-x", 10},       {"division-y", 10},   {"offset-y", 5.0},          {"time-per-division-x", 1.0},
        {"unit-x", "s"},          {"buffer-depth", 6000}, {"multi-channel", false}, {"legend-pos", "top"},
    };
    for (const auto& row : defaults)
        EXPECT_EQ(graph->getKavrioProperty(row.first), row.second) << row.first;
    EXPECT_EQ(graph->getCanvas()->scaleLabel->text(), "X: 1 s/Div");
    EXPECT_EQ(graph->getDisplayName(), "Graph");
    EXPECT_GE(graph->minimumSizeHint().height(), PGuiItem_Graph_Widget::minimumGraphHeight);
    EXPECT_TRUE(graph->getRunStopBox()->isChecked());
    EXPECT_TRUE(graph->getCanvas()->running);
    EXPECT_TRUE(graph->getCanvas()->autoscroll);
    EXPECT_EQ(graph->getAcceptedChildTypes(), QStringList{"channel"});
    EXPECT_EQ(graph->kavrioProperty("style-sheet")->getDocText(), styleSheetDoc);
    EXPECT_EQ(graph->kavrioProperty("multi-channel")->getSupportedFrom(), Version(2, 37, 0));

    // No signal binds to the graph itself.
    for (const char* name : {"data-in", "data-out", "auto-connect", "update-method"})
        EXPECT_FALSE(graph->isKavrioPropertyEnabled(name)) << name;
    EXPECT_FALSE(graph->acceptsDataItem(signal("u16")));

    EXPECT_EQ(graph->getIconPath(), ":/PGuiItem_Basic/graph/graphImages/toolIcon.png");
    EXPECT_EQ(QImageReader(graph->getIconPath()).size(), QSize(40, 39));

    // The side panel shows one box at a time, the Control box first.
    QGroupBox* controlBox = boxTitled(graph, "Control");
    QGroupBox* zoomBox = boxTitled(graph, "Zoom");
    ASSERT_TRUE(controlBox && zoomBox);
    EXPECT_TRUE(controlBox->isVisibleTo(graph));
    EXPECT_FALSE(zoomBox->isVisibleTo(graph));
    graph->onBtInfoClicked();
    EXPECT_FALSE(controlBox->isVisibleTo(graph));
    EXPECT_TRUE(zoomBox->isVisibleTo(graph));
    graph->onBtHideBoxesClicked();
    EXPECT_FALSE(controlBox->isVisibleTo(graph));
    EXPECT_FALSE(zoomBox->isVisibleTo(graph));
    EXPECT_FALSE(controlBox->parentWidget()->isVisibleTo(graph));
}

// Where the legend may stand: the four names only, and beside the strips
// in multi-channel mode.
TEST_F(GraphItem, LegendRules)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    const QStringList all{"bottom", "left", "right", "top"};
    KavrioProperty* legend = graph->kavrioProperty("legend-pos");
    EXPECT_EQ(legend->getOptions().keys(), all);

    EXPECT_EQ(graph->setKavrioProperty("legend-pos", "middle"), "top");
    EXPECT_EQ(graph->setKavrioProperty("legend-pos", "Left"), "top");
    EXPECT_EQ(graph->setKavrioProperty("legend-pos", "right"), "right");
    EXPECT_EQ(graph->getCanvas()->legendPosition, 4);
    EXPECT_EQ(graph->setKavrioProperty("legend-pos", "top"), "top");

    EXPECT_EQ(graph->setKavrioProperty("multi-channel", "true"), true);
    EXPECT_EQ(graph->getKavrioProperty("legend-pos"), "left");
    EXPECT_EQ(legend->getOptions().keys(), (QStringList{"left", "right"}));
    EXPECT_EQ(graph->setKavrioProperty("legend-pos", "bottom"), "left");
    // The same value again leaves the options alone.
    legend->setOptions(QStringList{"marker"});
    EXPECT_EQ(graph->setKavrioProperty("multi-channel", "true"), "true");
    EXPECT_EQ(legend->getOptions().keys(), QStringList{"marker"});

    EXPECT_EQ(graph->setKavrioProperty("multi-channel", "false"), false);
    EXPECT_EQ(legend->getOptions().keys(), all);
    EXPECT_EQ(graph->getKavrioProperty("legend-pos"), "left");
}

// In multi-channel mode the graph asks for room for every channel's strip
// and legend box; in a panel shorter than that the panel scrolls and no
// channel is cut.
TEST_F(GraphItem, MultiChannelGraphAsksForEveryStrip)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    graph->setKavrioProperty("multi-channel", "true");
    for (int index = 0; index < 4; ++index)
        newChannel(graph, "u16");

    window = std::make_unique<QWidget>();
    auto* panel = new QScrollArea(window.get());
    panel->setWidgetResizable(true);
    auto* contents = new QWidget;
    auto* column = new QVBoxLayout(contents);
    column->addWidget(graph);
    panel->setWidget(contents);
    panel->setGeometry(0, 0, 1000, 400);
    window->resize(1000, 400);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The first paint measures the legend's font; the layouts follow the
    // canvas's new wish through their posted requests.
    auto settled = [&] {
        graph->grab();
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return graph->minimumSizeHint().height();
    };
    const int fourHigh = settled();
    EXPECT_GE(fourHigh, PGuiItem_Graph_Widget::minimumGraphHeight);
    for (int index = 4; index < 8; ++index)
        newChannel(graph, "u16");
    const int eightHigh = settled();
    EXPECT_GT(eightHigh, fourHigh);
    ASSERT_TRUE(waitFor([&] { return graph->height() >= graph->minimumSizeHint().height(); }))
        << graph->height() << " < " << graph->minimumSizeHint().height();
    graph->grab();

    xyGraph* canvas = graph->getCanvas();
    EXPECT_GT(panel->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(canvas->height(), canvas->minimumSizeHint().height());
    ASSERT_EQ(canvas->channels.size(), 8);
    for (const xyGraphChannel* channel : canvas->channels) {
        SCOPED_TRACE(int(channel->id));
        EXPECT_FALSE(channel->legendRect.isEmpty());
        EXPECT_TRUE(canvas->rect().contains(channel->legendRect)) << channel->legendRect.bottom();
    }
    // Strips of at least a legend box's height, one under the other, all in
    // the plot.
    EXPECT_GE(canvas->stripHeight, canvas->legendItemRect.height());
    EXPECT_LE(8 * (canvas->stripHeight + canvas->legendSpacingY), canvas->plotRect.height());
}

// The time axis: -1 derives the time per division from the buffer, and
// stays as derived when the divisions change; text that is no number is 0.
TEST_F(GraphItem, TimePerDivisionAndDivisions)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    EXPECT_EQ(graph->setKavrioProperty("time-per-division-x", "-1"), 600.0);
    EXPECT_EQ(graph->getCanvas()->scaleLabel->text(), "X: 600 s/Div");
    EXPECT_EQ(graph->setKavrioProperty("division-x", "20"), 20);
    EXPECT_EQ(graph->getKavrioProperty("time-per-division-x"), 600.0);
    EXPECT_EQ(graph->setKavrioProperty("division-x", "abc"), 0);
    // Without divisions nothing can be fitted: -1 is kept, shown as what it
    // asks for, and fits the buffer once there are divisions again.
    EXPECT_EQ(graph->setKavrioProperty("time-per-division-x", "-1"), -1.0);
    EXPECT_EQ(graph->getCanvas()->scaleLabel->text(), "X: fits the whole buffer");
    EXPECT_EQ(graph->setKavrioProperty("division-y", "4"), 4);
    EXPECT_EQ(graph->getKavrioProperty("time-per-division-x"), -1.0);
    EXPECT_EQ(graph->setKavrioProperty("division-x", "5"), 5);
    EXPECT_EQ(graph->getKavrioProperty("time-per-division-x"), 1200.0);
    EXPECT_EQ(graph->getCanvas()->scaleLabel->text(), "X: 1200 s/Div");
    EXPECT_EQ(graph->getCanvas()->view.divisionsY, 4);
    EXPECT_EQ(graph->setKavrioProperty("offset-y", "2.5"), 2.5);
    EXPECT_EQ(graph->getCanvas()->view.scrollChY, 2.5);
    EXPECT_EQ(graph->setKavrioProperty("unit-x", "ms"), "ms");
    EXPECT_TRUE(log.lines.isEmpty());
}

struct DepthCase
{
    const char* text;
    int depth;
    // The warning, when the value had to be brought into range.
    const char* warning;
};

// The buffer depth arrives as an unsigned number: what lies beyond the range
// a channel can keep is clamped with a warning instead of turning negative.
// The warning names the graph and goes where the other lines of a load go.
TEST_F(GraphItem, BufferDepthIsClampedWithAWarning)
{
    const QList<DepthCase> cases{
        {"4294967295", 16777216,
         "Graph 'trend' only supports buffer-depth from 0 to 16777216, found: '4294967295'. Value set to "
         "16777216"},
        {"-5", 0, "Graph 'trend' only supports buffer-depth from 0 to 16777216, found: '-5'. Value set to 0"},
        {"16777216", 16777216, nullptr},
        {"0", 0, nullptr},
        {"12", 12, nullptr},
        {"abc", 0, nullptr},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.text);
        PGuiItem_Graph_Widget* graph = newGraph();
        graph->setKavrioProperty("title", "trend");
        messages.clear();
        EXPECT_EQ(graph->setKavrioProperty("buffer-depth", c.text), c.depth);
        EXPECT_EQ(graph->getCanvas()->bufferDepth, c.depth);
        EXPECT_EQ(messages.texts(QtWarningMsg),
                  c.warning ? QStringList{QString::fromLatin1(c.warning)} : QStringList());
    }

    // A line keeps the newest points up to the depth; at depth 0 none.
    PGuiItem_Graph_Widget* graph = newGraph();
    PGuiItem_Channel_Widget* channel = newChannel(graph, "u16");
    graph->setKavrioProperty("buffer-depth", "3");
    for (int i = 0; i < 4; ++i)
        writeStamped<quint64>("u16", quint64(i), 1000 * i);
    ASSERT_EQ(channel->graphChannel.points.size(), 3u);
    EXPECT_EQ(channel->graphChannel.points.front(), QPointF(1.0, 1.0));
    graph->setKavrioProperty("buffer-depth", "0");
    writeStamped<quint64>("u16", 9, 9000);
    EXPECT_TRUE(channel->graphChannel.points.empty());
    EXPECT_EQ(channel->getValue(), "0");
}

// Only graph channels go under a graph, and a channel only under a graph.
TEST_F(GraphItem, ChildrenAreChannelsOnly)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    Plugin_GuiItem_Widget* label = create("label");
    messages.clear();
    EXPECT_FALSE(label->setTreeItemParent(graph, -1));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, "Can't add 'label' to 'graph'"))
        << messages.texts().join('\n').toStdString();
    EXPECT_EQ(graph->getTreeItemChildCount(), 0);
    EXPECT_TRUE(graph->getCanvas()->channels.isEmpty());
    EXPECT_EQ(label->getTreeItemParent(), nullptr);

    auto* channel = dynamic_cast<PGuiItem_Channel_Widget*>(create("channel"));
    EXPECT_FALSE(channel->acceptTreeItemParent(label));
    EXPECT_TRUE(channel->acceptTreeItemParent(graph));
    EXPECT_FALSE(channel->setTreeItemParent(label, -1));
    EXPECT_EQ(channel->getTreeItemParent(), nullptr);
}

// Channels join the canvas in order and leave it renumbered; their widgets
// hang hidden from the graph and never show, not even when it does.
TEST_F(GraphItem, ChannelsJoinAndLeaveTheCanvas)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    showInWindow({graph});
    PGuiItem_Channel_Widget* a = newChannel(graph, "u16");
    PGuiItem_Channel_Widget* b = newChannel(graph, "f");
    PGuiItem_Channel_Widget* c = newChannel(graph, "s16");
    EXPECT_EQ(graph->getChannels(), (QList<PGuiItem_Channel_Widget*>{a, b, c}));
    EXPECT_EQ(graph->getTreeItemChildAt(2), c);
    EXPECT_EQ(graph->getCanvas()->channels,
              (QList<xyGraphChannel*>{&a->graphChannel, &b->graphChannel, &c->graphChannel}));
    EXPECT_EQ(c->graphChannel.id, 2);
    graph->hide();
    graph->show();
    for (PGuiItem_Channel_Widget* channel : {a, b, c}) {
        EXPECT_EQ(channel->parentWidget(), graph);
        EXPECT_FALSE(channel->isVisible());
    }

    ASSERT_TRUE(a->setTreeItemParent(nullptr, -1));
    items.append(a);
    EXPECT_EQ(graph->getChannels(), (QList<PGuiItem_Channel_Widget*>{b, c}));
    EXPECT_EQ(b->graphChannel.id, 0);
    EXPECT_EQ(c->graphChannel.id, 1);
    EXPECT_EQ(a->graphChannel.graph, nullptr);
    EXPECT_EQ(a->parentWidget(), nullptr);
    EXPECT_FALSE(a->isVisible());

    // Reset zoom brings the view back and lets the tick scroll again.
    graph->getCanvas()->view.zoomX = 3.0;
    graph->getCanvas()->view.panX = 1.0;
    QPushButton* reset = nullptr;
    for (QPushButton* button : graph->findChildren<QPushButton*>())
        reset = button->text() == "Reset zoom" ? button : reset;
    ASSERT_NE(reset, nullptr);
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(graph->getCanvas()->view.zoomX, 1.0);
    EXPECT_EQ(graph->getCanvas()->view.panX, 0.0);
    EXPECT_EQ(graph->getKavrioProperty("offset-y"), 5.0);
}

// In edit mode a press on a legend box opens that channel's properties, also
// after the first of three channels went; outside edit mode it does nothing.
// The drop look-up answers the channel on its legend box, the graph anywhere
// else.
TEST_F(GraphItem, LegendPressAndDropLookUp)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    QWidget* window = showInWindow({graph});
    window->resize(1100, 420);
    QList<PGuiItem_Channel_Widget*> channels;
    for (const char* title : {"first", "second", "third"})
        channels.append(newChannel(graph, QString(), title));
    ASSERT_TRUE(waitFor([&] { return graph->getCanvas()->width() > 400; }));
    graph->deleteTreeItemChild(channels.takeFirst());
    graph->getCanvas()->repaint();

    QList<AbstractTreeItem*> edited;
    QObject::connect(graph, &Plugin_GuiItem_Widget::startEditProperty,
                     [&](AbstractTreeItem* item) { edited.append(item); });
    xyGraph* canvas = graph->getCanvas();
    for (PGuiItem_Channel_Widget* channel : channels) {
        SCOPED_TRACE(channel->graphChannel.name.toStdString());
        const QRect box = channel->graphChannel.legendRect;
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(canvas->channelAt(box.center()), &channel->graphChannel);

        graph->onSetEditMode(false);
        edited.clear();
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, box.center());
        EXPECT_TRUE(edited.isEmpty());

        graph->onSetEditMode(true);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, box.center());
        ASSERT_FALSE(edited.isEmpty());
        EXPECT_EQ(edited.last(), channel);
        EXPECT_EQ(edited.count(channel), 1);

        EXPECT_EQ(graph->childWidgetAt(canvas->mapTo(graph, box.center())), channel);
    }
    const QPoint plotMiddle = canvas->mapTo(graph, canvas->plotRect.center());
    EXPECT_EQ(graph->childWidgetAt(plotMiddle), graph);
    QCheckBox* runStop = graph->getRunStopBox();
    EXPECT_EQ(graph->childWidgetAt(runStop->mapTo(graph, runStop->rect().center())), graph);
    EXPECT_EQ(graph->childWidgetAt(QPoint(-5, -5)), graph);
}

// In edit mode a press on a legend box also drags that channel, which has no
// widget of its own to press: the payload is the channel's, without an
// offset. Outside edit mode nothing is dragged. Offscreen the drag ends at
// once, without a move, so the channel stays.
TEST_F(GraphItem, LegendPressInEditModeDragsTheChannel)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    QWidget* window = showInWindow({graph});
    window->resize(1100, 420);
    PGuiItem_Channel_Widget* channel = newChannel(graph, QString(), QStringLiteral("first"));
    ASSERT_TRUE(waitFor([&] { return graph->getCanvas()->width() > 400; }));
    xyGraph* canvas = graph->getCanvas();
    canvas->repaint();
    const QPoint legend = channel->graphChannel.legendRect.center();
    ASSERT_EQ(canvas->channelAt(legend), &channel->graphChannel);
    auto drags = [channel] { return channel->findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly); };

    graph->onSetEditMode(false);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, legend);
    EXPECT_TRUE(drags().isEmpty());
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, legend);

    graph->onSetEditMode(true);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, legend);
    ASSERT_EQ(drags().size(), 1);
    const QDrag* drag = drags().first();
    EXPECT_EQ(drag->source(), channel);
    const std::unique_ptr<QMimeData> expected = Plugin_GuiItem_Widget::createDragData(channel, QPoint());
    ASSERT_TRUE(expected);
    EXPECT_EQ(drag->mimeData()->data(QStringLiteral("application/kavrio-instance")),
              expected->data(QStringLiteral("application/kavrio-instance")));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, legend);
    EXPECT_EQ(graph->getChannels(), QList<PGuiItem_Channel_Widget*>({channel}));
}

// A style sheet sets the three colours through their Qt properties; each
// reads back its own and reaches its pens.
TEST_F(GraphItem, StyleSheetColours)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    PGuiItem_Channel_Widget* channel = newChannel(graph, "u16");
    graph->setKavrioProperty("style-sheet", "PGuiItem_Graph_Widget { qproperty-grid_color: #336699; "
                                            "qproperty-axis_color: #cc3300; qproperty-legend_color: #00aa00; }");
    showInWindow({graph});
    const QColor grid("#336699");
    const QColor axis("#cc3300");
    const QColor legend("#00aa00");
    EXPECT_EQ(graph->property("grid_color").value<QColor>(), grid);
    EXPECT_EQ(graph->property("axis_color").value<QColor>(), axis);
    EXPECT_EQ(graph->property("legend_color").value<QColor>(), legend);
    EXPECT_EQ(graph->getCanvas()->view.gridPen.color(), grid);
    EXPECT_EQ(graph->getCanvas()->framePen.color(), grid);
    EXPECT_EQ(graph->getCanvas()->view.axisPen.color(), axis);
    EXPECT_EQ(channel->graphChannel.textPen.color(), legend);

    // What is no colour changes nothing.
    EXPECT_FALSE(graph->setProperty("grid_color", QVariant::fromValue(QSize(1, 2))));
    EXPECT_EQ(graph->property("grid_color").value<QColor>(), grid);
}

struct BadInput
{
    const char* item;
    const char* name;
    const char* text;
    QVariant readBack;
};

// Values from a file that make no picture are kept and read back as given;
// the graph goes on painting and ticking, its view stays finite.
TEST_F(GraphItem, BadInputFromAFile)
{
    const QList<BadInput> cases{
        {"graph", "buffer-depth", "-5", 0},
        {"graph", "buffer-depth", "4294967295", 16777216},
        {"graph", "buffer-depth", "0", 0},
        {"graph", "division-x", "0", 0},
        {"graph", "division-x", "-3", -3},
        {"graph", "division-x", "abc", 0},
        {"graph", "division-x", "2000000000", 2000000000},
        {"graph", "division-y", "0", 0},
        {"graph", "division-y", "-3", -3},
        {"graph", "time-per-division-x", "0", 0.0},
        {"graph", "time-per-division-x", "nan", notANumber},
        {"graph", "offset-y", "inf", infinity},
        {"graph", "legend-pos", "Left", "top"},
        {"channel", "unit-per-division-y", "0", 0.0},
        {"channel", "offset-x", "inf", infinity},
        {"channel", "offset-y", "-inf", -infinity},
        {"channel", "format-string", "%1 %2", "%1"},
    };
    PGuiItem_Graph_Widget* shown = newGraph();
    QWidget* window = showInWindow({shown});
    window->resize(900, 400);
    for (const BadInput& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.text);
        // The item under test is the graph in the window; a new one for
        // every case.
        PGuiItem_Graph_Widget* graph = newGraph();
        delete window->layout()->replaceWidget(shown, graph);
        shown->hide();
        graph->show();
        shown = graph;
        PGuiItem_Channel_Widget* level = newChannel(graph, "f");
        PGuiItem_Channel_Widget* count = newChannel(graph, "u32");
        for (float value : {1.0f, float(notANumber), float(infinity), -float(infinity), 1e30f, -2.0f})
            writeStamped<float>("f", value, 43200000);
        writeStamped<quint64>("u32", 5, 0);
        writeStamped<quint64>("u32", 6, 86399999);

        AbstractTreeItem* target = QLatin1String(c.item) == "graph" ? static_cast<AbstractTreeItem*>(graph) : level;
        EXPECT_TRUE(sameReading(target->setKavrioProperty(c.name, c.text), c.readBack));
        EXPECT_TRUE(sameReading(target->getKavrioProperty(c.name), c.readBack));

        writeStamped<float>("f", 3.0f, 43201000);
        EXPECT_EQ(count->getValue(), "6");
        ASSERT_TRUE(runTimerTurns(100, 2));
        EXPECT_FALSE(graph->grab().isNull());
        expectFiniteView(graph->getCanvas());
        if (target == graph)
            expectSoundAfterRepair(graph);
        // A canvas squeezed to nothing paints nothing, and lives.
        graph->getCanvas()->resize(0, 0);
        graph->getCanvas()->grab();
        ASSERT_TRUE(runTimerTurns(100, 2));
        expectFiniteView(graph->getCanvas());
    }
}

// A seeded run of property writes from the bad-input list, odd values and
// stamps, channels coming and going, Run/Stop and paints: no crash, no hang,
// and a finite view at the end.
TEST_F(GraphItem, SeededRandomRun)
{
    std::mt19937 random(23);
    auto pick = [&](int count) { return int(random() % unsigned(count)); };
    PGuiItem_Graph_Widget* graph = newGraph();
    QWidget* window = showInWindow({graph});
    window->resize(900, 400);

    const QList<QPair<const char*, const char*>> graphWrites{
        {"buffer-depth", "-5"},  {"buffer-depth", "4294967295"}, {"buffer-depth", "0"},  {"buffer-depth", "50"},
        {"division-x", "0"},     {"division-x", "-3"},           {"division-x", "abc"},  {"division-x", "10"},
        {"division-y", "0"},     {"division-y", "-3"},           {"division-y", "10"},   {"division-x", "2000000000"},
        {"time-per-division-x", "0"}, {"time-per-division-x", "nan"}, {"time-per-division-x", "-1"},
        {"time-per-division-x", "1"}, {"offset-y", "inf"},       {"offset-y", "5"},      {"legend-pos", "Left"},
        {"legend-pos", "right"}, {"legend-pos", "bottom"},       {"multi-channel", "true"},
        {"multi-channel", "false"},
    };
    const QList<QPair<const char*, const char*>> channelWrites{
        {"unit-per-division-y", "0"}, {"unit-per-division-y", "1"}, {"offset-x", "inf"}, {"offset-x", "0"},
        {"offset-y", "nan"},          {"offset-y", "0"},            {"format-string", "%1 %2"},
        {"format-string", "%1 V"},    {"pen-width", "3"},
    };
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 0.0f, 2.5f};
    const qint32 stamps[] = {0, 86399999, 43200000, 1};
    const QStringList paths{"f", "u16", "s64", "u64"};

    QList<PGuiItem_Channel_Widget*> channels;
    for (int step = 0; step < 400; ++step) {
        switch (pick(8)) {
        case 0: {
            const auto& write = graphWrites[pick(graphWrites.size())];
            graph->setKavrioProperty(write.first, write.second);
            break;
        }
        case 1:
            if (!channels.isEmpty()) {
                const auto& write = channelWrites[pick(channelWrites.size())];
                channels[pick(channels.size())]->setKavrioProperty(write.first, write.second);
            }
            break;
        case 2:
        case 3: {
            const QString path = paths[pick(paths.size())];
            const qint32 stamp = pick(3) ? stamps[pick(4)] : qint32(random() % 86400000u);
            if (path == "f")
                writeStamped<float>(path, values[pick(7)], stamp);
            else if (path == "s64")
                writeStamped<qint64>(path, qint64(random()) - qint64(random()), stamp);
            else
                writeStamped<quint64>(path, quint64(random()) << pick(40), stamp);
            break;
        }
        case 4:
            if (channels.size() < 6 || pick(2))
                channels.append(newChannel(graph, paths[pick(paths.size())], QString::number(step)));
            else
                graph->deleteTreeItemChild(channels.takeAt(pick(channels.size())));
            break;
        case 5:
            if (!channels.isEmpty() && pick(2))
                graph->deleteTreeItemChild(channels.takeAt(pick(channels.size())));
            else
                QTest::mouseClick(graph->getRunStopBox(), Qt::LeftButton);
            break;
        case 6:
            graph->grab();
            break;
        default:
            if (pick(4) == 0)
                graph->onZoomReset();
            QApplication::processEvents();
            break;
        }
    }
    ASSERT_TRUE(runTimerTurns(100, 2));
    EXPECT_FALSE(graph->grab().isNull());
    expectFiniteView(graph->getCanvas());
    EXPECT_EQ(graph->getChannels().size(), channels.size());
    EXPECT_EQ(graph->getCanvas()->channels.size(), channels.size());
    // A legend of many lines may leave no room for the plot; two leave room.
    while (channels.size() > 2)
        graph->deleteTreeItemChild(channels.takeLast());
    expectSoundAfterRepair(graph);
}
