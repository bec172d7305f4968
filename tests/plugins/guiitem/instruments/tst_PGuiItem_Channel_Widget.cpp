// The graph channel item: its properties as the plotted line keeps them, the
// points its values become, Run/Stop, and a channel that goes away while its
// graph still shows it.
#include "InstrumentsFixture.h"

#include "AbstractTreeItem_PropertyEditor.h"
#include "DataItem.h"
#include "LogCapture.h"
#include "PGuiItem_Channel_Widget.h"
#include "PGuiItem_Graph_Widget.h"
#include "PluginInterface_GuiItem.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwnerDummy.h"
#include "Signal_PortOut.h"
#include "TreeItemWidgetItem.h"
#include "xyGraph.h"

#include <QCheckBox>
#include <QLineEdit>

#include <cmath>
#include <limits>

namespace {

class GraphChannel : public InstrumentsFixture
{
protected:
    static QPointF newest(const PGuiItem_Channel_Widget* channel) { return channel->graphChannel.points.back(); }

    LogCapture log;
};

struct PropertyCase
{
    const char* name;
    QVariant value;
    QVariant readBack;
};

} // namespace

// Each property reads back from the plotted line as it was stored there.
TEST_F(GraphChannel, PropertiesReadBackFromThePlottedLine)
{
    const QList<PropertyCase> cases{
        {"offset-x", "2.5", 2.5},
        {"offset-x", "abc", 0.0},
        {"offset-y", "-1", -1.0},
        {"unit-per-division-y", "0.5", 0.5},
        // The editor's range does not bind a file.
        {"pen-width", "20", 20},
        {"color", "red", "red"},
        {"format-string", "%1 V", "%1 V"},
        {"format-field-width", "8", 8},
        {"format-precision", "3", 3},
        {"format-fill-char", "", ""},
        {"format-fill-char", "ab", "a"},
        {"format-format", "g", "g"},
        {"format-format", "x", "g"},
        {"format-format", "", "g"},
        {"format-format", "ee", "g"},
        {"format-format", "E", "E"},
        {"format-format", "f", "f"},
    };
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value.toString().toStdString());
        PGuiItem_Channel_Widget* channel = newChannel(nullptr);
        EXPECT_EQ(channel->setKavrioProperty(c.name, c.value), c.readBack);
        EXPECT_EQ(channel->getKavrioProperty(c.name), c.readBack);
    }
    EXPECT_TRUE(log.lines.isEmpty());

    PGuiItem_Channel_Widget* channel = newChannel(nullptr);
    for (const char* name : {"offset-x", "offset-y", "unit-per-division-y", "pen-width", "color"})
        EXPECT_TRUE(channel->isKavrioPropertyEnabled(name)) << name;
    for (const char* name : {"format-string", "format-field-width", "format-fill-char", "format-precision",
                             "format-format"})
        EXPECT_TRUE(channel->isKavrioPropertyEnabled(name)) << name;
    for (const char* name : {"data-out", "visible", "update-method"})
        EXPECT_FALSE(channel->isKavrioPropertyEnabled(name)) << name;
    EXPECT_EQ(channel->kavrioProperty("enabled")->getDefaultValue(), "disabled");
    EXPECT_TRUE(channel->kavrioProperty("color")->getOptions().contains("red"));
}

// A format with two place markers is refused with the error line and falls
// back to "%1"; the legend fills the value into an accepted one.
TEST_F(GraphChannel, FormatStringTakesOneValue)
{
    PGuiItem_Channel_Widget* channel = newChannel(nullptr);
    EXPECT_EQ(channel->setKavrioProperty("format-string", "%1 V"), "%1 V");
    EXPECT_EQ(channel->graphChannel.getFormatedValue(2.5f), "2.5 V");
    EXPECT_TRUE(log.lines.isEmpty());

    EXPECT_EQ(channel->setKavrioProperty("format-string", "%1 %2"), "%1");
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error),
              QStringList{"Property 'format-string' only supports one argument '%1', found: '%1 %2'. Value set to "
                          "default"});
    EXPECT_EQ(channel->graphChannel.getFormatedValue(2.5f), "2.5");
}

// Setting the value a property already reads back changes nothing, not
// even the open property editor; another value refreshes it.
TEST_F(GraphChannel, EqualValueRaisesNoChange)
{
    PGuiItem_Channel_Widget* channel = newChannel(nullptr);
    channel->getPropertyEditor()->createWidget();
    QLineEdit* offsetRow = nullptr;
    for (TreeItemWidgetItem* row : channel->getPropertyEditor()->getRows()) {
        if (row->getProperty()->getName() == "offset-x")
            offsetRow = qobject_cast<QLineEdit*>(row->getEditor());
    }
    ASSERT_NE(offsetRow, nullptr);
    EXPECT_EQ(offsetRow->text(), "0");

    offsetRow->setText("typed");
    EXPECT_EQ(channel->setKavrioProperty("offset-x", "0"), "0");
    EXPECT_EQ(offsetRow->text(), "typed");
    EXPECT_EQ(channel->setKavrioProperty("offset-x", "1.5"), 1.5);
    EXPECT_EQ(offsetRow->text(), "1.5");
    channel->getPropertyEditor()->close();
}

// The channel's offsets and scale place a value where the canvas would place
// the shifted, scaled value on a plain line.
TEST_F(GraphChannel, OffsetsAndScalePlaceTheValue)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    PGuiItem_Channel_Widget* channel = newChannel(graph);
    xyGraphChannel plain;
    graph->getCanvas()->addChannel(&plain);

    channel->setKavrioProperty("offset-x", "2.5");
    EXPECT_EQ(channel->graphChannel.scale(QPointF(10.0, 3.0)), plain.scale(QPointF(7.5, 3.0)));
    channel->setKavrioProperty("unit-per-division-y", "0.5");
    channel->setKavrioProperty("offset-y", "1");
    // (2 - 1) / 0.5: two divisions up.
    EXPECT_EQ(channel->graphChannel.scale(QPointF(10.0, 2.0)), plain.scale(QPointF(7.5, 2.0)));
    EXPECT_NE(channel->graphChannel.scale(QPointF(10.0, 2.0)), plain.scale(QPointF(7.5, 1.0)));
    // A negative unit per division turns the line upside down: (2 - 1) / -0.5
    // is two divisions down.
    channel->setKavrioProperty("unit-per-division-y", "-0.5");
    EXPECT_EQ(channel->graphChannel.scale(QPointF(10.0, 2.0)), plain.scale(QPointF(7.5, -2.0)));
    graph->getCanvas()->removeChannel(&plain);
}

// Values of numeric signals become points at their own time stamps, in
// seconds since midnight; the legend names the line after the signal.
TEST_F(GraphChannel, ValuesBecomePointsAtTheirStamps)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    PGuiItem_Channel_Widget* temperature = newChannel(graph, "u16");
    PGuiItem_Channel_Widget* level = newChannel(graph, "f");
    ASSERT_EQ(temperature->inPort()->getSignal(), signal("u16"));
    ASSERT_EQ(level->inPort()->getSignal(), signal("f"));
    EXPECT_EQ(temperature->getValue(), "0");
    EXPECT_EQ(temperature->graphChannel.name, "Temperature");
    EXPECT_EQ(temperature->graphChannel.unitY, " V");
    EXPECT_EQ(level->graphChannel.name, "");
    EXPECT_EQ(level->graphChannel.unitY, "");

    writeStamped<quint64>("u16", 7, 12345);
    writeStamped<float>("f", 2.5f, 0);
    writeStamped<float>("f", -0.125f, 86399999);
    ASSERT_EQ(temperature->graphChannel.points.size(), 1u);
    EXPECT_EQ(newest(temperature), QPointF(12.345, 7.0));
    EXPECT_EQ(temperature->getValue(), "7");
    ASSERT_EQ(level->graphChannel.points.size(), 2u);
    EXPECT_EQ(level->graphChannel.points.front(), QPointF(0.0, 2.5));
    EXPECT_EQ(newest(level), QPointF(86399.999, -0.125));
    EXPECT_EQ(level->getValue(), "-0.125");
}

// A line bound to another signal (as a drop on its legend entry binds it)
// lets go of the points of the one before: the legend's new name and unit
// never stand over the old signal's values. Bound again to the signal it
// shows, or unbound and bound back to it (as a moved channel is), it keeps
// them.
TEST_F(GraphChannel, BoundToAnotherSignalTheOldPointsGo)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    PGuiItem_Channel_Widget* line = newChannel(graph, "u16");
    writeStamped<quint64>("u16", 7, 1000);
    writeStamped<quint64>("u16", 8, 2000);
    ASSERT_EQ(line->graphChannel.points.size(), 2u);

    EXPECT_TRUE(line->connectInput(signal("u16")));
    bind(line, QString(), QString());
    bind(line, "u16", QString());
    EXPECT_EQ(line->inPort()->getSignal(), signal("u16"));
    EXPECT_EQ(line->graphChannel.points.size(), 2u);
    EXPECT_EQ(line->getValue(), "8");

    bind(line, "f", QString());
    ASSERT_EQ(line->inPort()->getSignal(), signal("f"));
    EXPECT_EQ(line->graphChannel.name, "");
    EXPECT_EQ(line->graphChannel.unitY, "");
    EXPECT_TRUE(line->graphChannel.points.empty());
    EXPECT_EQ(line->getValue(), "0");
    writeStamped<float>("f", 2.5f, 3000);
    ASSERT_EQ(line->graphChannel.points.size(), 1u);
    EXPECT_EQ(newest(line), QPointF(3.0, 2.5));

    // Unbound first, then bound to another signal: the points go all the
    // same.
    bind(line, QString(), QString());
    EXPECT_EQ(line->graphChannel.points.size(), 1u);
    bind(line, "u16", QString());
    EXPECT_EQ(line->graphChannel.name, "Temperature");
    EXPECT_EQ(line->graphChannel.unitY, " V");
    EXPECT_TRUE(line->graphChannel.points.empty());
    writeStamped<quint64>("u16", 9, 4000);
    ASSERT_EQ(line->graphChannel.points.size(), 1u);
    EXPECT_EQ(newest(line), QPointF(4.0, 9.0));
}

// Integers reach the line as 32-bit floats, unsigned ones over their whole
// range; every numeric type binds, text and registers do not.
TEST_F(GraphChannel, IntegersAndTypes)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    PGuiItem_Channel_Widget* unsignedLine = newChannel(graph, "u64");
    PGuiItem_Channel_Widget* signedLine = newChannel(graph, "s64");
    writeStamped<quint64>("u64", std::numeric_limits<quint64>::max(), 1000);
    writeStamped<qint64>("s64", -1, 1000);
    EXPECT_FLOAT_EQ(float(newest(unsignedLine).y()), 1.8446744e19f);
    EXPECT_EQ(unsignedLine->getValue(), "1.84467e+19");
    EXPECT_EQ(newest(signedLine), QPointF(1.0, -1.0));

    PGuiItem_Channel_Widget* channel = newChannel(nullptr);
    for (const char* path : {"flag", "grp.dev.reg.field", "f", "s8", "s16", "s32", "s64", "u8", "u16", "u32", "u64"})
        EXPECT_TRUE(channel->acceptsDataItem(signal(path))) << path;
    for (const char* path : {"text", "grp", "grp.dev", "grp.dev.reg"})
        EXPECT_FALSE(channel->acceptsDataItem(signal(path))) << path;
}

// Run/Stop: unchecked, new values are ignored and the lines stay; checked
// again, every line starts afresh. A channel placed while stopped waits too.
TEST_F(GraphChannel, RunStopFreezesThenClears)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    PGuiItem_Channel_Widget* first = newChannel(graph, "u16");
    PGuiItem_Channel_Widget* second = newChannel(graph, "f");
    writeStamped<quint64>("u16", 1, 1000);
    writeStamped<float>("f", 1.5f, 1000);

    QCheckBox* runStop = graph->getRunStopBox();
    ASSERT_TRUE(runStop->isChecked());
    runStop->click();
    EXPECT_FALSE(first->running);
    writeStamped<quint64>("u16", 2, 2000);
    writeStamped<float>("f", 2.5f, 2000);
    EXPECT_EQ(first->graphChannel.points.size(), 1u);
    EXPECT_EQ(second->graphChannel.points.size(), 1u);
    EXPECT_EQ(first->getValue(), "1");

    PGuiItem_Channel_Widget* late = newChannel(graph, "s16");
    EXPECT_FALSE(late->running);
    writeStamped<qint64>("s16", -4, 2500);
    EXPECT_TRUE(late->graphChannel.points.empty());

    runStop->click();
    for (PGuiItem_Channel_Widget* channel : {first, second, late}) {
        EXPECT_TRUE(channel->running);
        EXPECT_TRUE(channel->graphChannel.points.empty());
    }
    writeStamped<quint64>("u16", 3, 3000);
    writeStamped<qint64>("s16", -4, 3000);
    EXPECT_EQ(newest(first), QPointF(3.0, 3.0));
    EXPECT_EQ(newest(late), QPointF(3.0, -4.0));
}

// A channel deleted while it still hangs in its graph leaves the graph and
// the canvas first: nothing keeps its line, and the graph paints on.
TEST_F(GraphChannel, DeletedChannelLeavesItsGraph)
{
    PGuiItem_Graph_Widget* graph = newGraph();
    PGuiItem_Channel_Widget* first = newChannel(graph, "u16");
    PGuiItem_Channel_Widget* second = newChannel(graph, "f");
    writeStamped<quint64>("u16", 1, 1000);
    graph->getCanvas()->setSelectedChannel(0);

    first->getPlugin()->deleteWidget(first);
    ASSERT_EQ(graph->getChannels().size(), 1);
    EXPECT_EQ(graph->getChannels().first(), second);
    EXPECT_EQ(graph->getTreeItemChildCount(), 1);
    ASSERT_EQ(graph->getCanvas()->channels.size(), 1);
    EXPECT_EQ(graph->getCanvas()->channels.first(), &second->graphChannel);
    EXPECT_EQ(graph->getCanvas()->selectedChannel, nullptr);
    EXPECT_EQ(second->graphChannel.id, 0);
    graph->resize(700, 300);
    EXPECT_FALSE(graph->grab().isNull());
    writeStamped<quint64>("u16", 2, 2000);
}
