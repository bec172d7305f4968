/*
 * Creates the plug-in's widgets once per test suite and offers them as the templates for the
 * tests' items. Graphs and channels are built with create() and bind(), and a channel given a
 * graph is handed over to it. Repaints are counted by writing to a signal while the event loop
 * stands still, then letting it turn.
 */
#include "InstrumentsFixture.h"

#include "PaintCounter.h"
#include "PGuiItem_Basic.h"
#include "PGuiItem_Channel_Widget.h"
#include "PGuiItem_Graph_Widget.h"
#include "Plugin_GuiItem_Widget.h"

#include <QTest>

PGuiItem_Basic* InstrumentsFixture::root = nullptr;

void InstrumentsFixture::SetUpTestSuite()
{
    root = new PGuiItem_Basic;
    QList<Plugin_GuiItem_Widget*> widgets;
    root->createWidgets(widgets);
    for (Plugin_GuiItem_Widget* widget : qAsConst(widgets))
        templates.append(widget);
}

void InstrumentsFixture::TearDownTestSuite()
{
    // The base's teardown comes first, while the root that made the templates still exists.
    ControlsFixture::TearDownTestSuite();
    delete root;
    root = nullptr;
}

bool InstrumentsFixture::waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, waitLimitMs);
}

PGuiItem_Graph_Widget* InstrumentsFixture::newGraph()
{
    return dynamic_cast<PGuiItem_Graph_Widget*>(create(QStringLiteral("graph")));
}

PGuiItem_Channel_Widget* InstrumentsFixture::newChannel(PGuiItem_Graph_Widget* graph, const QString& input,
                                                        const QString& title)
{
    auto* channel = dynamic_cast<PGuiItem_Channel_Widget*>(create(QStringLiteral("channel")));
    if (!channel)
        return nullptr;
    bind(channel, input, QString());
    if (!title.isEmpty())
        channel->setKavrioProperty(QStringLiteral("title"), title);
    if (graph) {
        EXPECT_TRUE(channel->setTreeItemParent(graph, -1));
        // With the graph as owner, the channel must leave the fixture's own list, or both would
        // hold it.
        items.removeOne(channel);
    }
    return channel;
}

int InstrumentsFixture::paintsAfterWrites(QWidget* item, const QString& path, quint64 count)
{
    PaintCounter counter;
    item->installEventFilter(&counter);
    Signal_PortOwnerDummy writer(QStringLiteral("writer"));
    EXPECT_TRUE(writer.connectOutput(signal(path))) << path.toStdString();
    for (quint64 value = 1; value <= count; ++value) {
        Signal_Data data(0);
        writer.outPort()->toSignalData(value, data);
        writer.outPort()->setValue(data);
    }
    writer.disconnectOutput(nullptr);
    // No event loop ran during the writes, so a posted update is still pending; a count above zero
    // here means the item painted synchronously inside a write.
    EXPECT_EQ(counter.paints, 0);
    EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }));
    // Whatever was put off after the writes has its turns: a second paint
    // would be delivered in them.
    EXPECT_TRUE(runTimerTurns(10, 10));
    item->removeEventFilter(&counter);
    return counter.paints;
}
