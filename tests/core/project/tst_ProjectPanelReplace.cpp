// Replacing an item of the panel through the project root, as a right-button
// drop of a tool box kind asks for it: the new item takes the old one's place
// and properties, and whatever the old one holds moves into it whole, still
// bound; where the new kind can not hold it, nothing is replaced, nothing of
// the file changes, and the log says in one line why.
#include "BrowserTreeModel.h"
#include "RunningProject.h"
#include "SignalFixtures.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwnerDummy.h"
#include "TreeRows.h"

#include <QAbstractItemModelTester>
#include <QDomDocument>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

const QByteArray replaceProject = R"(
  <signals>
    <var name="speed" type="uint16"/>
    <var name="go" type="char"/>
    <var name="a" type="uint8"/>
    <var name="muxOut" type="char"/>
    <var name="wave" type="sint16"/>
  </signals>
  <layout>
    <label id="lonely" title="Lonely"/>
    <group id="outer" title="Outer group" layout="vertical">
      <label id="shown" title="Shown" data-in="speed"/>
      <pushButton id="go" title="Go" data-out="go" on-click="var=hit"/>
      <group id="nested" title="Nested"><label id="deep" title="Deep"/></group>
    </group>
    <tab id="tabs">
      <tabPage id="one" title="One">
        <group id="paged" title="Paged"><label id="onPage" title="On page"/></group>
      </tabPage>
      <tabPage id="two" title="Two"/>
    </tab>
    <graph id="trend"><channel id="line" title="Line" data-in="speed"/></graph>
    <muxDemux id="mux" data-out="muxOut">
      <message id="0x12" dir="mux" length="3"><field name="a" bit-pos="0"/></message>
    </muxDemux>
    <signalGenerator id="gen" title="Gen"><signalGeneratorChannelSine id="sine" data-out="wave"/></signalGenerator>
    <logger id="log" title="Log"><loggerChannel id="column" data-in="speed"/></logger>
  </layout>
  <config/>)";

const Version fileVersion(2, 38, 0);

class ProjectPanelReplace : public RunningProject
{
public:
    bool load()
    {
        if (!openShown(replaceProject))
            return false;
        tester = std::make_unique<QAbstractItemModelTester>(root()->model,
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        return true;
    }

    void TearDown() override
    {
        tester.reset();
        RunningProject::TearDown();
    }

    // The element the tool box drags for that kind.
    QDomElement kindElement(const QString& kind)
    {
        for (AbstractTreeItem* templateItem : root()->layout->getTemplates()) {
            if (templateItem->getObjectType() == kind)
                kindDocument.setContent(templateItem->exportToText(fileVersion));
        }
        EXPECT_EQ(kindDocument.documentElement().tagName(), kind);
        return kindDocument.documentElement();
    }

    // The project as saved now.
    QByteArray savedFile()
    {
        EXPECT_TRUE(map->save());
        QFile file(path(QStringLiteral("project.Kavrio")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QList<AbstractTreeItem*> inside(const AbstractTreeItem* item) const
    {
        QList<AbstractTreeItem*> items;
        collectTree(item, items);
        return items;
    }

    // The browser's rows are the project tree: none missing, none left over.
    void expectRowsFollowTheTree() const
    {
        QList<AbstractTreeItem*> items;
        collectTree(root(), items);
        QList<AbstractTreeItem*> rows;
        collectRows(root()->model, QModelIndex(), rows);
        EXPECT_EQ(rows, items);
    }

    // The warnings but the offscreen platform's own, which showing a window
    // gives there.
    QString warnings() const
    {
        QStringList lines = messages.texts(QtWarningMsg);
        lines.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        return lines.join('\n');
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
    QDomDocument kindDocument;
};

} // namespace

// Which kinds hold which items: a replace moves everything the old item
// holds into the new one, the same objects in the same order, and the file
// saved afterwards is the same where the kind is; a kind that can not hold
// them leaves the item, its contents and the file as they were.
TEST_F(ProjectPanelReplace, ContainersKeepWhatTheyHoldOrStay)
{
    const struct
    {
        const char* what;
        const char* target;
        const char* kind;
        // Empty: the item is replaced.
        const char* refusal;
    } cases[] = {
        {"an item that holds nothing", "lonely", "checkBox", ""},
        {"a group by a group box", "outer", "group", ""},
        {"a group by a check box", "outer", "checkBox",
         "Group box 'Outer group' was not replaced by Check Box: it holds 3 items and Check Box can not hold them"},
        {"a group in a group by a label", "nested", "label",
         "Group box 'Nested' was not replaced by Label: it holds 1 item and Label can not hold them"},
        {"a group in a tab page by a group box", "paged", "group", ""},
        {"a group in a tab page by a text browser", "paged", "textBrowser",
         "Group box 'Paged' was not replaced by Text Browser: it holds 1 item and Text Browser can not hold them"},
        {"a tab with pages by a tab", "tabs", "tab", ""},
        {"a tab with pages by a group box", "tabs", "group",
         "Tab 'tabs' was not replaced by Group box: it holds 2 items and Group box can not hold them"},
        {"a tab page by a tab page", "one", "tabPage", ""},
        {"a graph with a channel by a graph", "trend", "graph", ""},
        {"a graph with a channel by a logger", "trend", "logger",
         "Graph 'trend' was not replaced by Logger: it holds 1 item and Logger can not hold them"},
        {"a mux-demux with a message by a mux-demux", "mux", "muxDemux", ""},
        {"a mux-demux with a message by a group box", "mux", "group",
         "Mux-Demux 'mux' was not replaced by Group box: it holds 1 item and Group box can not hold them"},
        {"a signal generator with a channel by a signal generator", "gen", "signalGenerator", ""},
        {"a logger with a channel by a logger", "log", "logger", ""},
        {"a logger with a channel by a graph", "log", "graph",
         "Logger 'Log' was not replaced by Graph: it holds 1 item and Graph can not hold them"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(load()) << errors().toStdString();
        QPointer<Plugin_GuiItem_Widget> old = item(row.target);
        ASSERT_NE(old, nullptr);
        Plugin_GuiItem_Widget* parent = old->getParentGuiElement();
        const int index = parent->indexOfTreeItemChild(old);
        const QString oldKind = old->getObjectType();
        const QList<AbstractTreeItem*> held = inside(old);
        const QByteArray before = savedFile();
        messages.clear();

        root()->onSwap(old, kindElement(row.kind), fileVersion);
        QCoreApplication::processEvents();

        const QString refusal = QString::fromLatin1(row.refusal);
        if (refusal.isEmpty()) {
            EXPECT_TRUE(old.isNull());
            Plugin_GuiItem_Widget* replaced = item(row.target);
            ASSERT_NE(replaced, nullptr);
            EXPECT_EQ(replaced->getObjectType(), row.kind);
            EXPECT_EQ(replaced->getParentGuiElement(), parent);
            EXPECT_EQ(parent->indexOfTreeItemChild(replaced), index);
            EXPECT_EQ(inside(replaced), held);
            EXPECT_EQ(warnings().toStdString(), "");
        } else {
            ASSERT_FALSE(old.isNull());
            EXPECT_EQ(old->getObjectType(), oldKind);
            EXPECT_EQ(parent->indexOfTreeItemChild(old), index);
            EXPECT_EQ(inside(old), held);
            EXPECT_EQ(warnings().toStdString(), refusal.toStdString());
        }
        if (row.kind == oldKind || !refusal.isEmpty()) {
            EXPECT_EQ(savedFile().toStdString(), before.toStdString());
        }
        EXPECT_EQ(errors().toStdString(), "");
        expectRowsFollowTheTree();
    }
}

// An item that held nothing gives way to a container kind that then holds
// items of its own kinds, not of the kind it replaced.
TEST_F(ProjectPanelReplace, ContainerThatReplacedAnItemTakesItsOwnKinds)
{
    ASSERT_TRUE(load()) << errors().toStdString();
    root()->onSwap(item("lonely"), kindElement(QStringLiteral("group")), fileVersion);
    Plugin_GuiItem_Widget* group = item("lonely");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getObjectType(), "group");
    EXPECT_TRUE(group->acceptTreeItemChild(QStringLiteral("label")));
    QDomDocument label;
    ASSERT_TRUE(label.setContent(QStringLiteral("<label id='added'/>")));
    root()->onAddElement(group, label.documentElement(), fileVersion, -1);
    EXPECT_EQ(item("added") ? item("added")->getParentGuiElement() : nullptr, group);
    EXPECT_EQ(errors().toStdString(), "");
}

// Items moved by a replace go on with their signals: a label shows its
// signal's new values, a button writes its click value, the channels of a
// graph, a logger and a signal generator keep their signals, and a
// mux-demux packs its field into its output.
TEST_F(ProjectPanelReplace, MovedItemsStayBoundToTheirSignals)
{
    ASSERT_TRUE(load()) << errors().toStdString();
    root()->onSwap(item("outer"), kindElement(QStringLiteral("group")), fileVersion);
    root()->onSwap(item("trend"), kindElement(QStringLiteral("graph")), fileVersion);
    root()->onSwap(item("mux"), kindElement(QStringLiteral("muxDemux")), fileVersion);
    root()->onSwap(item("gen"), kindElement(QStringLiteral("signalGenerator")), fileVersion);
    root()->onSwap(item("log"), kindElement(QStringLiteral("logger")), fileVersion);
    ASSERT_EQ(item("outer")->getObjectType(), "group");
    EXPECT_EQ(item("sine")->outPort()->getSignal(), signal("wave"));
    EXPECT_EQ(item("column")->inPort()->getSignal(), signal("speed"));

    root()->executeScript(QStringLiteral("speed = 7"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("shown")->getValue() == "7"; }, waitLimitMs))
        << item("shown")->getValue().toStdString();
    EXPECT_EQ(item("line")->inPort()->getSignal(), signal("speed"));

    auto* button = item("go")->findChild<QPushButton*>(QStringLiteral("__pushButton"));
    ASSERT_NE(button, nullptr);
    Signal_PortOwnerDummy reader(QStringLiteral("reader"));
    ASSERT_TRUE(reader.connectInput(signal("go")));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(reader.inPort()->getValue());
    EXPECT_EQ(reader.inPort()->value.bytes(), "hit");
    reader.disconnectInput(nullptr);

    RecordingOwner packed(QStringLiteral("packed"));
    ASSERT_TRUE(packed.attach(signal("muxOut")));
    root()->executeScript(QStringLiteral("a = 9"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !packed.byteArrays.isEmpty() && packed.byteArrays.last().toHex(' ') == "12 00 09 00 00"; },
        waitLimitMs))
        << (packed.byteArrays.isEmpty() ? QByteArray() : packed.byteArrays.last().toHex(' ')).toStdString();
    EXPECT_EQ(errors().toStdString(), "");
}
