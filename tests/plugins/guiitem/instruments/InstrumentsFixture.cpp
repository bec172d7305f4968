#include "InstrumentsFixture.h"

#include "PGuiItem_Basic.h"
#include "PGuiItem_Channel_Widget.h"
#include "PGuiItem_Graph_Widget.h"
#include "Plugin_GuiItem_Widget.h"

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
    ControlsFixture::TearDownTestSuite();
    delete root;
    root = nullptr;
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
        items.removeOne(channel);
    }
    return channel;
}
