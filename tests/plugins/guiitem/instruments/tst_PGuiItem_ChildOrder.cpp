// Every kind that holds children shows them in the order of its child list,
// which is the order the project file keeps: a child put first, in the
// middle or at the end, new or moved from another container of the same
// kind, shows at its place in the tab bar, the legend and its numbers, the
// logger's file columns, the layout or the stacking of floating items, and
// again after the container is saved and read back.
#include "InstrumentsFixture.h"

#include "PGuiItem_Channel_Widget.h"
#include "PGuiItem_Graph_Widget.h"
#include "PGuiItem_LoggerChannel_Widget.h"
#include "PGuiItem_Logger_Widget.h"
#include "PGuiItem_OscilloscopeChannel_Widget.h"
#include "PGuiItem_Oscilloscope_Widget.h"
#include "PGuiItem_SignalGeneratorChannel_Widget.h"
#include "PGuiItem_SignalGenerator_Widget.h"
#include "QtPrinters.h"
#include "Version.h"
#include "xyGraph.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

const Version fileVersion(2, 38, 0);

// The top of a small item tree, standing in for the panel: a scope root that
// makes items from their tags out of the templates, as the panel does when
// a project is opened.
class ReadBackPanel : public Plugin_GuiItem_Widget
{
public:
    explicit ReadBackPanel(std::function<Plugin_GuiItem_Widget*(const QString&)> make)
        : Plugin_GuiItem_Widget(nullptr, QStringLiteral("layout"), true, false, false, QStringLiteral("vertical"))
        , make(std::move(make))
    {
        setTreeItemScopeRoot(true);
        childLayout = frameLayout;
    }
    ~ReadBackPanel() override { deleteTreeItemChilds(); }

    AbstractTreeItem* createTreeItem(QDomNode node) override { return make(node.toElement().tagName()); }
    AbstractTreeItem* createInstance() override { return nullptr; }
    bool acceptsDataItem(DataItem*) override { return false; }

private:
    std::function<Plugin_GuiItem_Widget*(const QString&)> make;
};

using Views = QList<QPair<QString, QStringList>>;

// The name a child is told by: a property that it saves.
QString nameOf(const AbstractTreeItem* child, const char* property)
{
    return child ? child->getKavrioProperty(QString::fromLatin1(property)).toString() : QStringLiteral("(none)");
}

QStringList treeOrder(const AbstractTreeItem* container, const char* property)
{
    QStringList names;
    for (int index = 0; index < container->getTreeItemChildCount(); ++index)
        names << nameOf(container->getTreeItemChildAt(index), property);
    return names;
}

// The children among the container's layout rows, top to bottom or left to
// right.
QStringList layoutOrder(Plugin_GuiItem_Widget* container, const char* property)
{
    QStringList names;
    QBoxLayout* layout = container->getChildLayout();
    for (int index = 0; layout && index < layout->count(); ++index) {
        auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(layout->itemAt(index)->widget());
        if (widget && container->indexOfTreeItemChild(widget) >= 0)
            names << nameOf(widget, property);
    }
    return names;
}

template <class Channel>
QStringList listOrder(const QList<Channel*>& channels, const char* property)
{
    QStringList names;
    for (const Channel* channel : channels)
        names << nameOf(channel, property);
    return names;
}

// The canvas's lines in legend order, and in the order of the numbers the
// legend shows in front of them.
template <class Channel>
Views canvasViews(const xyGraph* canvas, const QList<Channel*>& channels, xyGraphChannel Channel::*line,
                  const char* property)
{
    auto ownerName = [&](const xyGraphChannel* plotted) {
        for (const Channel* channel : channels) {
            if (&(channel->*line) == plotted)
                return nameOf(channel, property);
        }
        return QStringLiteral("(foreign line)");
    };
    QStringList legend;
    for (const xyGraphChannel* plotted : canvas->channels)
        legend << ownerName(plotted);
    QList<xyGraphChannel*> byNumber = canvas->channels;
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [](const xyGraphChannel* a, const xyGraphChannel* b) { return a->id < b->id; });
    QStringList numbered;
    for (int index = 0; index < byNumber.size(); ++index)
        numbered << (byNumber.at(index)->id == index ? ownerName(byNumber.at(index)) : QStringLiteral("(gap)"));
    return {{"legend", legend}, {"legend numbers", numbered}};
}

Views boxViews(Plugin_GuiItem_Widget* container, const char* property)
{
    return {{"layout", layoutOrder(container, property)}};
}

// Floating children overlap in their stacking order, bottom first.
Views stackViews(Plugin_GuiItem_Widget* container, const char* property)
{
    QStringList names;
    for (QObject* object : container->getInputWidget()->children()) {
        auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(object);
        if (widget && container->indexOfTreeItemChild(widget) >= 0)
            names << nameOf(widget, property);
    }
    return {{"stacking", names}};
}

Views tabViews(Plugin_GuiItem_Widget* tab, const char* property)
{
    auto* tabs = tab->findChild<QTabWidget*>(QStringLiteral("__tab"));
    QStringList texts;
    QStringList pages;
    for (int index = 0; index < tabs->count(); ++index) {
        texts << tabs->tabText(index);
        const Plugin_GuiItem_Widget* shown = nullptr;
        for (const Plugin_GuiItem_Widget* page : tab->getChildItems()) {
            if (page->getInputWidget() == tabs->widget(index))
                shown = page;
        }
        pages << nameOf(shown, property);
    }
    return {{"tab texts", texts}, {"tab pages", pages}};
}

Views graphViews(Plugin_GuiItem_Widget* item, const char* property)
{
    auto* graph = dynamic_cast<PGuiItem_Graph_Widget*>(item);
    QStringList legendTexts;
    for (const xyGraphChannel* plotted : graph->getCanvas()->channels)
        legendTexts << plotted->name;
    Views views = canvasViews(graph->getCanvas(), graph->getChannels(), &PGuiItem_Channel_Widget::graphChannel,
                              property);
    views.append({"legend texts", legendTexts});
    views.append({"channels", listOrder(graph->getChannels(), property)});
    return views;
}

// The channel choices name the channels by their numbers.
Views scopeViews(Plugin_GuiItem_Widget* item, const char* property)
{
    auto* scope = dynamic_cast<PGuiItem_Oscilloscope_Widget*>(item);
    Views views = canvasViews(scope->getCanvas(), scope->getChannels(),
                              &PGuiItem_OscilloscopeChannel_Widget::plotChannel, property);
    for (const char* boxName : {"channelComboBox", "triggerChannelComboBox"}) {
        auto* box = scope->findChild<QComboBox*>(QString::fromLatin1(boxName));
        QStringList names;
        for (int index = 0; index < box->count(); ++index) {
            const PGuiItem_OscilloscopeChannel_Widget* numbered = nullptr;
            for (const PGuiItem_OscilloscopeChannel_Widget* channel : scope->getChannels()) {
                if (channel->plotChannel.id == box->itemData(index).toUInt())
                    numbered = channel;
            }
            names << nameOf(numbered, property);
        }
        views.append({QString::fromLatin1(boxName), names});
    }
    return views;
}

// The logger's columns as a run writes them: its header names each
// column's signal.
Views loggerViews(Plugin_GuiItem_Widget* item, const char* property)
{
    auto* logger = dynamic_cast<PGuiItem_Logger_Widget*>(item);
    QTemporaryDir folder;
    logger->setPath(folder.filePath(QStringLiteral("columns.txt")));
    QStringList columns;
    if (folder.isValid() && logger->startLogging()) {
        logger->stopLogging();
        QFile file(logger->resolvedPath());
        if (file.open(QIODevice::ReadOnly)) {
            const QStringList header = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char('\t'));
            for (const QString& signalName : header.mid(1)) {
                const PGuiItem_LoggerChannel_Widget* found = nullptr;
                for (const PGuiItem_LoggerChannel_Widget* channel : logger->channels) {
                    if (channel->getNameIn() == signalName)
                        found = channel;
                }
                columns << nameOf(found, property);
            }
        }
    }
    return {{"layout", layoutOrder(logger, property)},
            {"file columns", columns},
            {"channels", listOrder(logger->channels, property)}};
}

Views generatorViews(Plugin_GuiItem_Widget* item, const char* property)
{
    auto* generator = dynamic_cast<PGuiItem_SignalGenerator_Widget*>(item);
    return {{"layout", layoutOrder(generator, property)},
            {"tick order", listOrder(generator->getChannels(), property)}};
}

// A mux-demux shows nothing of its messages: its child list is all there
// is, and the browser reads it.
Views noViews(Plugin_GuiItem_Widget*, const char*)
{
    return {};
}

struct KindCase
{
    const char* name;
    // The container's element opened and closed; with `inner`, the
    // container is the first child of the element (a page in its tab).
    const char* open;
    const char* close;
    bool inner;
    // A child's element, %1 being its name.
    const char* child;
    const char* nameProperty;
    QStringList names;
    Views (*views)(Plugin_GuiItem_Widget*, const char*);
};

const KindCase kindCases[] = {
    {"group", "<group layout='horizontal'>", "</group>", false, "<label title='%1'/>", "title",
     {"1", "2", "3", "4"}, boxViews},
    {"floatGroup", "<group layout='float'>", "</group>", false, "<label title='%1'/>", "title",
     {"1", "2", "3", "4"}, stackViews},
    {"tabPage", "<tab><tabPage title='page'>", "</tabPage></tab>", true, "<label title='%1'/>", "title",
     {"1", "2", "3", "4"}, boxViews},
    {"tab", "<tab>", "</tab>", false, "<tabPage title='%1'/>", "title", {"1", "2", "3", "4"}, tabViews},
    {"graph", "<graph>", "</graph>", false, "<channel title='%1'/>", "title", {"1", "2", "3", "4"}, graphViews},
    {"oscilloscope", "<oscilloscope>", "</oscilloscope>", false, "<oscilloscopeChannel pen-width='%1'/>",
     "pen-width", {"1", "2", "3", "4"}, scopeViews},
    {"logger", "<logger>", "</logger>", false, "<loggerChannel title='%1' data-in='signal%1'/>", "title",
     {"1", "2", "3", "4"}, loggerViews},
    {"signalGenerator", "<signalGenerator>", "</signalGenerator>", false,
     "<signalGeneratorChannelSine title='%1'/>", "title", {"1", "2", "3", "4"}, generatorViews},
    {"muxDemux", "<muxDemux>", "</muxDemux>", false, "<message id='%1'/>", "id", {"0x1", "0x2", "0x3", "0x4"},
     noViews},
};

enum class Arrival { New, Moved };

struct OrderCase
{
    const KindCase* kind;
    // Where the fourth child goes among the three: 0, 1 or -1 (the end).
    int index;
    Arrival arrival;
};

void PrintTo(const OrderCase& row, std::ostream* os)
{
    *os << row.kind->name << " at " << row.index << (row.arrival == Arrival::New ? ", new" : ", moved");
}

std::vector<OrderCase> orderCases()
{
    std::vector<OrderCase> cases;
    for (const KindCase& kind : kindCases) {
        for (int index : {0, 1, -1})
            for (Arrival arrival : {Arrival::New, Arrival::Moved})
                cases.push_back({&kind, index, arrival});
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<OrderCase>& info)
{
    static const char* const places[] = {"AtTheEnd", "First", "Second"};
    return std::string(info.param.kind->name) + places[info.param.index + 1]
           + (info.param.arrival == Arrival::New ? "New" : "Moved");
}

class ChildOrder : public InstrumentsFixture, public ::testing::WithParamInterface<OrderCase>
{
protected:
    // The workbench tells each container which kinds it may hold; the
    // mux-demux knows its messages itself.
    static void SetUpTestSuite()
    {
        InstrumentsFixture::SetUpTestSuite();
        for (AbstractTreeItem* item : qAsConst(templates)) {
            if (item->getObjectType() != QLatin1String("muxDemux"))
                item->registerChilds(templates);
        }
    }

    void SetUp() override
    {
        InstrumentsFixture::SetUp();
        panel = std::make_unique<ReadBackPanel>([this](const QString& tag) -> Plugin_GuiItem_Widget* {
            Plugin_GuiItem_Widget* prototype = templateOf(tag);
            Plugin_GuiItem_Widget* item = prototype ? prototype->clone() : nullptr;
            if (item)
                item->setDataItemPool(&pool);
            return item;
        });
    }

    void TearDown() override
    {
        panel.reset();
        InstrumentsFixture::TearDown();
    }

    // Reads the element's text into the panel, as a project is opened; the
    // container of the kind in it.
    Plugin_GuiItem_Widget* load(const QString& text)
    {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(text)) << text.toStdString();
        auto* top = dynamic_cast<Plugin_GuiItem_Widget*>(
            panel->importChildFromXmlX(document.documentElement(), fileVersion, -1));
        if (!top || !GetParam().kind->inner)
            return top;
        return top->getChildItems().value(0);
    }

    QString childText(const QString& name) const { return QString::fromLatin1(GetParam().kind->child).arg(name); }

    QString containerText(const QStringList& names) const
    {
        QString text = QString::fromLatin1(GetParam().kind->open);
        for (const QString& name : names)
            text += childText(name);
        return text + QString::fromLatin1(GetParam().kind->close);
    }

    // The container saved and read back, as the next opening of the project
    // shows it.
    Plugin_GuiItem_Widget* reopen(Plugin_GuiItem_Widget* container)
    {
        Plugin_GuiItem_Widget* top = container;
        if (GetParam().kind->inner)
            top = container->getParentGuiElement();
        return load(top->exportToText(fileVersion));
    }

    void expectShownInTreeOrder(Plugin_GuiItem_Widget* container, const QStringList& expected)
    {
        const KindCase& kind = *GetParam().kind;
        EXPECT_EQ(treeOrder(container, kind.nameProperty), expected) << "tree";
        for (const auto& view : kind.views(container, kind.nameProperty))
            EXPECT_EQ(view.second, expected) << view.first.toStdString();
    }

    std::unique_ptr<ReadBackPanel> panel;
};

} // namespace

TEST_P(ChildOrder, ShownInTheOrderItIsSaved)
{
    const OrderCase& row = GetParam();
    const QStringList& names = row.kind->names;
    Plugin_GuiItem_Widget* container = load(containerText(names.mid(0, 3)));
    ASSERT_NE(container, nullptr);
    expectShownInTreeOrder(container, names.mid(0, 3));

    if (row.arrival == Arrival::New) {
        // A tool-box drop and the browser's inserts read the new item in at
        // the place.
        QDomDocument document;
        ASSERT_TRUE(document.setContent(childText(names.at(3))));
        ASSERT_NE(container->importChildFromXmlX(document.documentElement(), fileVersion, row.index), nullptr);
    } else {
        Plugin_GuiItem_Widget* source = load(containerText({names.at(3)}));
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(source->getTreeItemChildAt(0)->setTreeItemParent(container, row.index));
        EXPECT_EQ(source->getTreeItemChildCount(), 0);
    }

    QStringList expected = names.mid(0, 3);
    expected.insert(row.index < 0 ? 3 : row.index, names.at(3));
    {
        SCOPED_TRACE("after the insertion");
        expectShownInTreeOrder(container, expected);
    }
    {
        SCOPED_TRACE("saved and read back");
        Plugin_GuiItem_Widget* reopened = reopen(container);
        ASSERT_NE(reopened, nullptr);
        expectShownInTreeOrder(reopened, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChildOrder, ::testing::ValuesIn(orderCases()), caseName);
