// Replacing an item of the panel through the project root, as a right-button
// drop of a tool box kind asks for it: the new item takes the old one's place
// and properties, and whatever the old one holds moves into it whole, still
// bound; where the new kind can not hold it, nothing is replaced, nothing of
// the file changes, and the log says in one line why.
#include "BrowserTreeModel.h"
#include "KavrioProperty.h"
#include "RunningProject.h"
#include "SignalFixtures.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwnerDummy.h"
#include "TreeRows.h"

#include <QAbstractItemModelTester>
#include <QBoxLayout>
#include <QDataStream>
#include <QDomDocument>
#include <QLayout>
#include <QMap>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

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
        // A mux-demux holds messages only, whatever its kind once offered.
        {"a group by a mux-demux", "outer", "muxDemux",
         "Group box 'Outer group' was not replaced by Mux-Demux: it holds 3 items and Mux-Demux can not hold them"},
        // Kinds that can not stand where the item stands.
        {"a group by a tab page", "outer", "tabPage",
         "Group box 'Outer group' was not replaced by Tab Page: it stands in the panel, which can not hold Tab Page"},
        {"a tab page by a group box", "one", "group",
         "Tab Page 'One' was not replaced by Group box: it stands in Tab 'tabs', which can not hold Group box"},
        {"a generator channel by a check box", "sine", "checkBox",
         "Signal Generator Channel: Sine 'sine' was not replaced by Check Box: it stands in Signal Generator 'Gen', "
         "which can not hold Check Box"},
        {"a label in a group by a graph channel", "shown", "channel",
         "Label 'Shown' was not replaced by Graph Channel: it stands in Group box 'Outer group', which can not hold "
         "Graph Channel"},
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
        QMap<const QWidget*, bool> shownBefore;
        for (AbstractTreeItem* each : held) {
            if (auto* widget = dynamic_cast<const QWidget*>(each))
                shownBefore.insert(widget, widget->isVisible());
        }
        const QByteArray before = savedFile();
        messages.clear();

        root()->onSwap(old, kindElement(row.kind), fileVersion);
        QCoreApplication::processEvents();
        // What moved draws and, where its new holder shows, shows as before,
        // laid out in the tree's order.
        const Plugin_GuiItem_Widget* now = item(row.target);
        for (auto shown = shownBefore.cbegin(); shown != shownBefore.cend(); ++shown) {
            SCOPED_TRACE(shown.key()->objectName().toStdString());
            if (now && now->isVisible()) {
                EXPECT_EQ(shown.key()->isVisible(), shown.value());
            }
            EXPECT_TRUE(shown.key()->updatesEnabled());
        }
        if (Plugin_GuiItem_Widget* holder = item(row.target);
            holder && holder->getChildLayout() && !holder->isFloatLayout()) {
            QStringList laidOut;
            for (int index = 0; index < holder->getChildLayout()->count(); ++index) {
                auto* child = qobject_cast<Plugin_GuiItem_Widget*>(holder->getChildLayout()->itemAt(index)->widget());
                if (child && child->getParentGuiElement() == holder)
                    laidOut << child->objectName();
            }
            QStringList inTree;
            for (const Plugin_GuiItem_Widget* child : holder->getChildItems()) {
                if (laidOut.contains(child->objectName()))
                    inTree << child->objectName();
            }
            EXPECT_EQ(laidOut, inTree);
        }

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

namespace {

// A container that takes a number of children and then turns the next one
// down, as an item whose kind offers more than the item takes would.
class PickyContainer : public Plugin_GuiItem_Widget
{
public:
    PickyContainer(int takes, const QList<AbstractTreeItem*>& kinds)
        : Plugin_GuiItem_Widget(nullptr, QStringLiteral("picky"), true, false, false, QStringLiteral("vertical"))
        , takes(takes)
    {
        childLayout = frameLayout;
        registerChilds(kinds);
    }

    int takes;

    bool acceptsDataItem(DataItem*) override { return false; }
    AbstractTreeItem* createInstance() override { return nullptr; }

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override
    {
        if (getTreeItemChildCount() >= takes)
            return false;
        return Plugin_GuiItem_Widget::insertTreeItemChild(index, child);
    }
};

// The ids of the children as the container shows them, in its layout's
// order.
QStringList shownIds(const Plugin_GuiItem_Widget* container, QLayout* layout)
{
    QStringList ids;
    for (int index = 0; layout && index < layout->count(); ++index) {
        auto* child = qobject_cast<Plugin_GuiItem_Widget*>(layout->itemAt(index)->widget());
        if (child && child->getParentGuiElement() == container)
            ids << child->objectName();
    }
    return ids;
}

QStringList treeIds(const AbstractTreeItem* container)
{
    QStringList ids;
    for (int index = 0; index < container->getTreeItemChildCount(); ++index)
        ids << dynamic_cast<const Plugin_GuiItem_Widget*>(container->getTreeItemChildAt(index))->objectName();
    return ids;
}

} // namespace

// Each kind of the panel placed as a user places it: the kinds its item
// takes, tried one by one, are exactly those its kind says it holds, which
// the drops, a replace and the browser's menus read; a logger that is
// logging takes no channel and offers none.
TEST_F(ProjectPanelReplace, ItemsTakeExactlyTheKindsTheyOffer)
{
    ASSERT_TRUE(openShown(R"(<signals/><layout><tab id="tabs"/></layout><config/>)")) << errors().toStdString();
    root()->setEditMode(true);
    const QList<AbstractTreeItem*> kinds = root()->layout->getTemplates();
    // The tool box's payload of a kind.
    const auto dragOf = [](AbstractTreeItem* kind) {
        QByteArray payload;
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << QVariant(kind->exportToText(fileVersion));
        auto data = std::make_unique<QMimeData>();
        data->setData(QStringLiteral("application/kavrio-init"), payload);
        return data;
    };
    const auto elementOf = [](AbstractTreeItem* kind) {
        QDomDocument document;
        document.setContent(kind->exportToText(fileVersion));
        return document.documentElement();
    };
    // Places an item of the kind in the parent; its answers for every kind.
    const auto check = [&](Plugin_GuiItem_Widget* container) {
        QList<AbstractTreeItem*> offered = kinds;
        for (AbstractTreeItem* own : container->getChildTemplates()) {
            if (!offered.contains(own))
                offered << own;
        }
        for (AbstractTreeItem* kind : qAsConst(offered)) {
            const QString type = kind->getObjectType();
            SCOPED_TRACE(type.toStdString());
            // What the browser's menus offer: the kinds listed, and enabled.
            auto* listed = const_cast<AbstractTreeItem*>(container->getChildTemplate(type));
            const bool menu = listed && container->isNewChildAccepted(listed);
            // What a drag of the kind onto the item shows, for the kinds the
            // tool box offers.
            const bool says = kinds.contains(kind)
                                  ? container->filterDrop(dragOf(kind).get(), Qt::LeftButton, nullptr, container)
                                  : menu;
            AbstractTreeItem* child = container->importChildFromXmlX(elementOf(kind), fileVersion, -1);
            const bool takes = child && container->indexOfTreeItemChild(child) >= 0;
            EXPECT_EQ(menu, says);
            EXPECT_EQ(takes, says);
            if (takes)
                container->deleteTreeItemChild(child);
        }
    };
    for (AbstractTreeItem* kind : kinds) {
        if (!kind->acceptsTreeItemChilds())
            continue;
        SCOPED_TRACE(kind->getObjectType().toStdString());
        const bool onTab = !kind->acceptTreeItemParent(root()->layout);
        Plugin_GuiItem_Widget* parent = onTab ? item("tabs") : root()->layout;
        root()->onAddElement(parent, elementOf(kind), fileVersion, -1);
        auto* container = dynamic_cast<Plugin_GuiItem_Widget*>(parent->getChildItems().last());
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(container->getObjectType(), kind->getObjectType());
        check(container);
        if (kind->getObjectType() == "logger") {
            container->setKavrioProperty(QStringLiteral("path"), path("log.csv"));
            ASSERT_TRUE(QMetaObject::invokeMethod(container, "onClicked", Q_ARG(bool, true)));
            ASSERT_FALSE(container->filterDrop(dragOf(container->getChildTemplates().value(0)).get(),
                                               Qt::LeftButton, nullptr, container));
            check(container);
            ASSERT_TRUE(QMetaObject::invokeMethod(container, "onClicked", Q_ARG(bool, false)));
        }
    }
}

// A move of what an item holds that the new holder turns down halfway puts
// every item back in its place, in the tree and on screen, and an item that
// can go back nowhere stays in the holder: none is lost.
TEST_F(ProjectPanelReplace, FailedMoveOfChildrenPutsEachBack)
{
    for (int takes : {0, 1, 2}) {
        SCOPED_TRACE(takes);
        ASSERT_TRUE(load()) << errors().toStdString();
        Plugin_GuiItem_Widget* outer = item("outer");
        auto* picky = new PickyContainer(takes, root()->layout->getTemplates());
        ASSERT_TRUE(picky->setTreeItemParent(root()->layout, -1));
        QLayout* shown = outer->getContainer()->layout();
        const QStringList ids{"shown", "go", "nested"};
        ASSERT_EQ(shownIds(outer, shown), ids);

        EXPECT_FALSE(outer->moveTreeItemChildsTo(picky));
        EXPECT_EQ(treeIds(outer), ids);
        EXPECT_EQ(shownIds(outer, shown), ids);
        EXPECT_EQ(picky->getTreeItemChildCount(), 0);
        expectRowsFollowTheTree();
    }

    // The items that went first can not come back: they stay where they went.
    ASSERT_TRUE(load()) << errors().toStdString();
    auto* source = new PickyContainer(3, root()->layout->getTemplates());
    auto* holder = new PickyContainer(1, root()->layout->getTemplates());
    ASSERT_TRUE(source->setTreeItemParent(root()->layout, -1));
    ASSERT_TRUE(holder->setTreeItemParent(root()->layout, -1));
    for (const char* id : {"lonely", "shown", "go"})
        ASSERT_TRUE(item(id)->setTreeItemParent(source, -1));
    source->takes = 2;
    messages.clear();
    EXPECT_FALSE(source->moveTreeItemChildsTo(holder));
    EXPECT_EQ(treeIds(source), QStringList({"shown", "go"}));
    EXPECT_EQ(treeIds(holder), QStringList({"lonely"}));
    expectRowsFollowTheTree();
}

// A tab put in place of a tab shows the page the old one showed, and no
// page's on-focus script runs on the way: the edit writes no signal.
TEST_F(ProjectPanelReplace, TabReplacedByATabRunsNoPageScript)
{
    for (const char* page : {"one", "two", "three"})
        ASSERT_TRUE(writeFile(path(QStringLiteral("%1.script").arg(page)),
                              QByteArray("x = ") + QByteArray::number(QByteArray(page) == "one"   ? 1
                                                                          : QByteArray(page) == "two" ? 2
                                                                                                      : 3)));
    ASSERT_TRUE(openShown(R"(
      <signals><var name="x" type="uint8"/></signals>
      <layout>
        <tab id="tabs">
          <tabPage id="one" title="One" on-focus="one.script"/>
          <tabPage id="two" title="Two" on-focus="two.script"/>
          <tabPage id="three" title="Three" on-focus="three.script"/>
        </tab>
      </layout>
      <config/>)"))
        << errors().toStdString();
    RecordingOwner x(QStringLiteral("x"));
    ASSERT_TRUE(x.attach(signal("x")));
    auto* tabs = item("tabs")->findChild<QTabWidget*>(QStringLiteral("__tab"));
    ASSERT_NE(tabs, nullptr);
    // The user shows page two: its script runs.
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !x.values.isEmpty(); }, waitLimitMs));
    ASSERT_EQ(x.values.last(), 2u);
    ASSERT_TRUE(runPostedEvents());
    x.values.clear();

    root()->onSwap(item("tabs"), kindElement(QStringLiteral("tab")), fileVersion);
    ASSERT_TRUE(runPostedEvents());
    Plugin_GuiItem_Widget* replaced = item("tabs");
    ASSERT_NE(replaced, nullptr);
    ASSERT_EQ(replaced->getChildItems().size(), 3);
    tabs = replaced->findChild<QTabWidget*>(QStringLiteral("__tab"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentWidget(), item("two"));
    EXPECT_EQ(x.values, QVector<quint64>());
    x.disconnectInput(nullptr);
    x.disconnectOutput(nullptr);
    EXPECT_EQ(errors().toStdString(), "");
}

// A kind put in place of a label or a check box (every kind that can stand
// there and take its bindings) takes the settings set on the old item: id,
// title, bindings and the others both kinds have, where the old item does
// not stand at its own kind's default; the rest keep the kind's own
// defaults, as a new item of it has them. Over an item of its own kind
// it takes them all. A kind that can not stand there, or can not take a
// binding, replaces nothing and says why. No replace writes a signal, and
// none ends in a critical line.
TEST_F(ProjectPanelReplace, ReplacingKindTakesSharedSettingsAndKeepsItsOwn)
{
    const QByteArray project = R"(
      <signals><var name="speed" type="uint16"/><var name="on" type="bit"/></signals>
      <layout>
        <group id="place" title="Place">
          <label id="old" title="Speed" data-in="speed" unit="rpm" style-sheet="#old { color: blue; }"/>
        </group>
      </layout>
      <config/>)";
    QByteArray overCheckBox = project;
    overCheckBox.replace(R"(<label id="old" title="Speed" data-in="speed" unit="rpm")",
                         R"(<checkBox id="old" title="On" data-in="on" data-out="on" checkable="true")");
    ASSERT_TRUE(open(project)) << errors().toStdString();
    QStringList types;
    QMap<QString, QString> displayNames;
    for (AbstractTreeItem* kind : root()->layout->getTemplates()) {
        types << kind->getObjectType();
        if (!kind->getDisplayName().isEmpty())
            displayNames.insert(kind->getObjectType(), kind->getDisplayName());
    }
    for (const QByteArray& sections : {project, overCheckBox}) {
        for (const QString& type : qAsConst(types)) {
            SCOPED_TRACE(type.toStdString() + (sections == project ? " over a label" : " over a check box"));
            ASSERT_TRUE(openShown(sections)) << errors().toStdString();
            Plugin_GuiItem_Widget* old = item("old");
            const QString oldKind = old->getObjectType();
            const QString oldName = QStringLiteral("%1 '%2'").arg(old->getDisplayName(), old->title());
            QMap<QString, QVariant> oldValues;
            for (KavrioProperty* property : old->getKavrioProperties()) {
                const QVariant value = old->getKavrioProperty(property->getName());
                if (property->isEnabled()
                    && (type == oldKind || value.toString() != property->getDefaultValue().toString()))
                    oldValues.insert(property->getName(), value);
            }
            const AbstractTreeItem* kind = item("place")->getChildTemplate(type);
            RecordingOwner speed(QStringLiteral("speed"));
            RecordingOwner on(QStringLiteral("on"));
            ASSERT_TRUE(speed.attach(signal("speed")));
            ASSERT_TRUE(on.attach(signal("on")));
            messages.clear();

            root()->onSwap(old, kindElement(type), fileVersion);
            ASSERT_TRUE(runPostedEvents());
            Plugin_GuiItem_Widget* placed = item("old");
            ASSERT_NE(placed, nullptr);
            // Whether the kind has the old item's bindings, to signals of
            // types it takes.
            auto* taker = const_cast<Plugin_GuiItem_Widget*>(dynamic_cast<const Plugin_GuiItem_Widget*>(kind));
            bool takesBindings = taker != nullptr;
            for (const QString& key : {QStringLiteral("data-in"), QStringLiteral("data-out")}) {
                const QString bound = oldValues.value(key).toString();
                if (takesBindings && !bound.isEmpty())
                    takesBindings = taker->isKavrioPropertyEnabled(key)
                                    && taker->acceptsDataItem(signal(bound.toLatin1().constData()));
            }
            if (kind && !takesBindings) {
                EXPECT_EQ(placed->getObjectType(), oldKind);
                EXPECT_TRUE(warnings().startsWith(QStringLiteral("%1 was not replaced by %2: it is bound to signal ")
                                                      .arg(oldName, displayNames.value(type, type))))
                    << warnings().toStdString();
            } else if (!kind) {
                EXPECT_EQ(placed->getObjectType(), oldKind);
                EXPECT_TRUE(warnings().startsWith(QStringLiteral("%1 was not replaced by ").arg(oldName)));
                EXPECT_TRUE(warnings().endsWith(QStringLiteral(": it stands in Group box 'Place', which can not hold %1")
                                                    .arg(displayNames.value(type))))
                    << warnings().toStdString();
            } else {
                EXPECT_EQ(placed->getObjectType(), type);
                for (KavrioProperty* property : placed->getKavrioProperties()) {
                    if (!property->isEnabled())
                        continue;
                    const QString name = property->getName();
                    SCOPED_TRACE(name.toStdString());
                    const QVariant expected = oldValues.contains(name) ? oldValues.value(name)
                                                                       : kind->getKavrioProperty(name);
                    EXPECT_EQ(placed->getKavrioProperty(name).toString().toStdString(),
                              expected.toString().toStdString());
                }
                EXPECT_EQ(warnings().toStdString(), "");
            }
            EXPECT_TRUE(speed.values.isEmpty() && speed.byteArrays.isEmpty() && speed.floats.isEmpty());
            EXPECT_TRUE(on.values.isEmpty() && on.byteArrays.isEmpty() && on.floats.isEmpty());
            for (RecordingOwner* owner : {&speed, &on}) {
                owner->disconnectInput(nullptr);
                owner->disconnectOutput(nullptr);
            }
            EXPECT_EQ(errors().toStdString(), "");
        }
    }
}

// A replace hands the old item's bindings to the new one: a kind that can
// not take one of the signals, or has no such binding, replaces nothing and
// says so in one line that names the item, the kind and the signal. No
// refusal comes as a critical line, and the file saved after it holds no
// binding its item can not hold, so that opening it again is quiet.
TEST_F(ProjectPanelReplace, KindsTakeTheBindingsOrReplaceNothing)
{
    const QByteArray project = R"(
      <signals>
        <var name="wave" type="sint16"/>
        <var name="level" type="float"/>
        <var name="speed" type="uint16"/>
        <var name="flag" type="bit"/>
        <var name="text" type="char"/>
      </signals>
      <layout>
        <label id="waveShown" title="Wave" data-in="wave"/>
        <label id="levelShown" title="Level" data-in="level"/>
        <label id="speedShown" title="Speed" data-in="speed"/>
        <label id="flagShown" title="Flag" data-in="flag"/>
        <label id="textShown" title="Text" data-in="text"/>
        <label id="autoWave" title="Auto wave" auto-connect="wave"/>
        <lineEdit id="entry" title="Entry" data-out="text"/>
        <label id="elsewhere" title="Elsewhere" data-in="gone"/>
      </layout>
      <config/>)";
    const struct
    {
        const char* target;
        const char* kind;
        // Empty: the item is replaced.
        const char* refusal;
    } cases[] = {
        {"waveShown", "comboBox",
         "Label 'Wave' was not replaced by Combo Box: it is bound to signal 'wave' (sint16), which Combo Box can not "
         "take"},
        {"waveShown", "lineEdit", ""},
        {"levelShown", "checkBox",
         "Label 'Level' was not replaced by Check Box: it is bound to signal 'level' (float), which Check Box can not "
         "take"},
        {"levelShown", "label", ""},
        {"speedShown", "oscilloscope",
         "Label 'Speed' was not replaced by Oscilloscope: it is bound to signal 'speed' (uint16), which Oscilloscope "
         "can not take"},
        {"speedShown", "radarMap",
         "Label 'Speed' was not replaced by Radar Map: it is bound to signal 'speed' (uint16), which Radar Map can "
         "not take"},
        {"speedShown", "comboBox", ""},
        {"flagShown", "checkBox", ""},
        {"textShown", "radarMap", ""},
        // What auto-connect binds counts the same.
        {"autoWave", "comboBox",
         "Label 'Auto wave' was not replaced by Combo Box: it is bound to signal 'wave' (sint16), which Combo Box "
         "can not take"},
        // A kind without an output would lose the path.
        {"entry", "radarMap",
         "Line Edit 'Entry' was not replaced by Radar Map: it is bound to signal 'text' (char) as its output, and "
         "Radar Map has no output"},
        // A path that names no signal here stays as it is, as after a load.
        {"elsewhere", "comboBox", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.target) + " by " + row.kind);
        ASSERT_TRUE(openShown(project)) << errors().toStdString();
        QPointer<Plugin_GuiItem_Widget> old = item(row.target);
        ASSERT_NE(old, nullptr);
        const QString dataIn = old->getNameIn();
        const QString dataOut = old->getNameOut();
        const QString autoConnect = old->getKavrioProperty(QStringLiteral("auto-connect")).toString();
        const QByteArray before = savedFile();
        messages.clear();
        log.clear();

        root()->onSwap(old, kindElement(row.kind), fileVersion);
        ASSERT_TRUE(runPostedEvents());

        const QString refusal = QString::fromLatin1(row.refusal);
        EXPECT_EQ(errors().toStdString(), "");
        EXPECT_EQ(warnings().toStdString(), refusal.toStdString());
        Plugin_GuiItem_Widget* placed = item(row.target);
        ASSERT_NE(placed, nullptr);
        if (refusal.isEmpty()) {
            EXPECT_TRUE(old.isNull());
            EXPECT_EQ(placed->getObjectType(), row.kind);
            EXPECT_EQ(placed->getNameIn(), dataIn);
            EXPECT_EQ(placed->getNameOut(), dataOut);
            EXPECT_EQ(placed->getKavrioProperty(QStringLiteral("auto-connect")).toString(), autoConnect);
            if (DataItem* bound = signal(dataIn.toLatin1().constData())) {
                EXPECT_EQ(placed->inPort()->getSignal(), bound);
            }
        } else {
            EXPECT_EQ(placed, old.data());
            EXPECT_EQ(savedFile().toStdString(), before.toStdString());
        }

        // Saved and opened again: no critical line, and every signal the
        // project has is found.
        ASSERT_TRUE(map->save());
        messages.clear();
        log.clear();
        ASSERT_TRUE(reopen(path(QStringLiteral("project.Kavrio"))));
        EXPECT_EQ(errors().toStdString(), "");
        EXPECT_EQ(warnings().toStdString(),
                  QStringLiteral("Could not find matching signal 'gone' for '%1'")
                      .arg(item("elsewhere")->name())
                      .toStdString());
    }
}

// A logger that is logging takes no channel: a channel put in place of one
// of its channels is refused, and the line says why.
TEST_F(ProjectPanelReplace, ChannelOfALoggingLoggerSaysItIsLogging)
{
    ASSERT_TRUE(load()) << errors().toStdString();
    Plugin_GuiItem_Widget* logger = item("log");
    logger->setKavrioProperty(QStringLiteral("path"), path(QStringLiteral("log.csv")));
    ASSERT_TRUE(QMetaObject::invokeMethod(logger, "onClicked", Q_ARG(bool, true)));
    messages.clear();
    QPointer<Plugin_GuiItem_Widget> channel = item("column");
    root()->onSwap(channel, kindElement(QStringLiteral("loggerChannel")), fileVersion);
    ASSERT_TRUE(runPostedEvents());
    EXPECT_EQ(item("column"), channel.data());
    EXPECT_EQ(warnings().toStdString(),
              "Logger Channel 'column' was not replaced by Logger Channel: it stands in Logger 'Log', which is logging");
    EXPECT_EQ(errors().toStdString(), "");
    ASSERT_TRUE(QMetaObject::invokeMethod(logger, "onClicked", Q_ARG(bool, false)));
    messages.clear();
    root()->onSwap(channel, kindElement(QStringLiteral("loggerChannel")), fileVersion);
    ASSERT_TRUE(runPostedEvents());
    EXPECT_TRUE(channel.isNull());
    EXPECT_EQ(warnings().toStdString(), "");
}
