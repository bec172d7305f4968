// The project tree: its root with the five kinds of section, the panel, and
// the root's answers to what items and signals ask for. Real plug-ins: the
// loopback port, the test protocol, the widget plug-in's items in the test
// plug-in's container.
#include "CaptionModel.h"
#include "ComInterface.h"
#include "ConfigData.h"
#include "ConfigHandler.h"
#include "DataItemPool.h"
#include "GuiItemPool.h"
#include "MessageCapture.h"
#include "PluginManager.h"
#include "ProtocolEngine.h"
#include "SignalFixtures.h"
#include "WaitLimits.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The file format version handed to each import and to the root's add and swap requests.
const Version fileVersion(2, 38, 0);

// A signal inside a group is addressed by its dotted path, here "grp.speed". The four signals with
// an access attribute serve the auto-connect test, and txStream takes the characters the protocol
// engine sends.
const char* const signalsSection = R"(
  <signals>
    <var name="grp" type="group">
      <var name="speed" type="uint16"/>
    </var>
    <var name="speedBack" type="uint16"/>
    <var name="x" type="uint16"/>
    <var name="y" type="uint16"/>
    <var name="txStream" type="char"/>
    <var name="rxStream" type="char"/>
    <var name="rxOther" type="char"/>
    <var name="rw" type="uint16" access="read-write"/>
    <var name="ro" type="uint16" access="read-only"/>
    <var name="wo" type="uint16" access="write-only"/>
    <var name="none" type="uint16" access="none"/>
  </signals>)";

// The loopback port answers every frame under its identifier + 0x10.
const char* const interfaceSection = R"(
  <interface>
    <port plugin="PCom_Loopback::loopbackId" connect="true" reply-id-offset="16"/>
    <messages>
      <message id="0x100" dir="tx" interval="0.005" length="2" send-on-new-data="true">
        <field name="grp.speed" bit-pos="0"/>
      </message>
      <message id="0x110" dir="rx">
        <field name="speedBack" bit-pos="0"/>
      </message>
    </messages>
  </interface>)";

const char* const engineSection = R"(<protocolEngine><protocol plugin="PProtocol_Test::test"/></protocolEngine>)";

// Child order and ids matter to the tests: "typed" is at index 1 of five, which the swap test
// relies on, and "btn1", "okbtn" and "btn" share the text that the guiById test searches for.
const char* const layoutSection = R"(
  <layout>
    <testContainer>
      <label id="back" data-in="speedBack"/>
      <lineEdit id="typed" data-out="grp.speed"/>
      <checkBox id="btn1"/>
      <comboBox id="okbtn"/>
      <label id="btn" data-in="x"/>
    </testContainer>
  </layout>)";

// Builds the tree by importing section elements straight into a root, with no project file loaded.
// Tests choose between import() for single sections and importAll() for the complete project with
// its hooks run.
class ProjectTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        userWidget.setLayout(new QVBoxLayout());
        userWidget.resize(800, 600);
        userWidget.show();
        root = std::make_unique<ConfigHandler>();
        // Set before any layout is imported, because the panel becomes a child of this widget.
        root->userWidget = &userWidget;
        open();
        // Tests that expect no errors, or an exact number of messages, start from an empty record.
        messages.clear();
    }

    void TearDown() override
    {
        // The tree goes before the plug-ins are unloaded, since its port, protocol and items come
        // from them.
        root.reset();
        PluginManager::unloadAll();
    }

    // A project counts as open while it has a file.
    void open()
    {
        // No such file is written; the path alone marks the project as open. The folder is where a
        // relative script name such as "close.script" is looked up.
        root->filePath = folder.filePath(QStringLiteral("project.Kavrio"));
        root->projectDir = folder.path();
    }

    // Imports the section elements of the text below the root, in order.
    void import(const QString& sections)
    {
        // The sections need one common element around them to be a valid document. A failed ASSERT
        // leaves just this helper, and the calling test goes on with what the tree holds.
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QStringLiteral("<project>%1</project>").arg(sections)));
        for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
            root->importChildFromXmlX(node, fileVersion, -1);
    }

    // The whole project, with the hooks a load runs afterwards.
    void importAll()
    {
        import(QString::fromLatin1(signalsSection) + QString::fromLatin1(interfaceSection)
               + QString::fromLatin1(engineSection) + QString::fromLatin1(layoutSection)
               + QStringLiteral("<config/>"));
        // The hooks wait until all sections are in the tree, then run for interface, engines and
        // panel in turn. import() calls none of them itself.
        if (root->comInterface)
            root->comInterface->executeAfterConfigurationLoad();
        for (ProtocolEngine* engine : root->protocolEngines)
            engine->executeAfterConfigurationLoad();
        if (root->layout)
            root->layout->executeAfterConfigurationLoad();
        // Gives events posted during the import and the hooks a chance to be delivered before the
        // test looks at the items.
        QCoreApplication::processEvents();
    }

    // An item's id is its object name, and the search goes down through containers. Null when
    // there is no panel or no such item.
    Plugin_GuiItem_Widget* item(const char* id)
    {
        return root->layout ? root->layout->findChild<Plugin_GuiItem_Widget*>(QString::fromLatin1(id)) : nullptr;
    }

    // The panel's first child, which is the testContainer after importAll(); null without a panel.
    Plugin_GuiItem_Widget* container()
    {
        return root->layout ? dynamic_cast<Plugin_GuiItem_Widget*>(root->layout->getTreeItemChildAt(0)) : nullptr;
    }

    // An absent item gives an empty string, so the waiting loops can poll this without a check of
    // their own.
    QString shownValue(const char* id)
    {
        Plugin_GuiItem_Widget* label = item(id);
        return label ? label->getValue() : QString();
    }

    QTemporaryDir folder;
    QWidget userWidget;
    std::unique_ptr<ConfigHandler> root;
    MessageCapture messages;
};

// --- End to end ---------------------------------------------------------------------

TEST_F(ProjectTree, TypedValueTravelsThroughTheLoopbackIntoTheLabel)
{
    importAll();
    ASSERT_NE(root->dataItemPool, nullptr);
    ASSERT_NE(root->layout, nullptr);
    ASSERT_NE(root->comInterface, nullptr);
    ASSERT_EQ(root->protocolEngines.size(), 1);
    ASSERT_NE(root->configData, nullptr);
    EXPECT_EQ(root->layout->parentWidget(), &userWidget);

    // A signal write shows in the bound label.
    RecordingOwner writer;
    // A signal is written through an owner attached to it, so attaching has to succeed before
    // write().
    ASSERT_TRUE(writer.attach(root->getDataItem(QStringLiteral("x"))));
    writer.write(7);
    // The label need not follow at once: qWaitFor keeps processing events until the text matches
    // or the limit is reached.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownValue("btn") == "7"; }, waitLimitMs))
        << shownValue("btn").toStdString();

    // Typed into the line edit, the value goes out as a frame and comes back
    // under the loopback's answer.
    auto* field = item("typed")->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("42"));
    // Return ends the edit. 42 then goes from grp.speed into message 0x100, the port answers under
    // 0x100 + 0x10 = 0x110, and the field of that message fills speedBack, which the label "back"
    // shows.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownValue("back") == "42"; }, waitLimitMs))
        << shownValue("back").toStdString();
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

// --- Sections -----------------------------------------------------------------------

TEST_F(ProjectTree, SectionsKeepTheirLimitsAndUnknownTagsAreReported)
{
    import(QString::fromLatin1(signalsSection) + QStringLiteral("<signals/><config/><config/>"
                                                                "<protocolEngine id='a'/><protocolEngine id='b'/>"
                                                                "<protocolEngine id='c'/><bogus/><layout/><layout/>"));
    // One signals section, one config, three engines and one layout make 6; the repeated sections
    // and the unknown tag add nothing.
    EXPECT_EQ(root->getTreeItemChildCount(), 6);
    ASSERT_EQ(root->protocolEngines.size(), 3);
    // Engines in document order, as in the child list.
    int previous = -1;
    for (ProtocolEngine* engine : root->protocolEngines) {
        const int index = root->indexOfTreeItemChild(engine);
        // Starting from -1, the strict comparison also fails for an engine that is missing from
        // the child list, whose index would be no greater.
        EXPECT_GT(index, previous);
        previous = index;
    }
    EXPECT_TRUE(messages.contains(QtCriticalMsg, "System object with tag 'bogus' unknown."));
    // A second pool, configuration or panel has the id of the first: the tree
    // refuses it before the root is asked.
    for (const char* kind : {"signals", "config", "layout"})
        EXPECT_TRUE(messages.contains(
            QtCriticalMsg, QStringLiteral("'configHandler' already contains a child '%1' (Unique flag set)").arg(kind)))
            << kind;
    // Reading out of range gives null, in contrast to inserting, which accepts such an index and
    // appends.
    EXPECT_EQ(root->getTreeItemChildAt(-1), nullptr);
    EXPECT_EQ(root->getTreeItemChildAt(99), nullptr);
    // Indexes out of range append.
    auto* late = new ProtocolEngine();
    ASSERT_TRUE(root->insertChild(-5, late));
    EXPECT_EQ(root->getTreeItemChildAt(root->getTreeItemChildCount() - 1), late);
    auto* later = new ProtocolEngine();
    ASSERT_TRUE(root->insertChild(99, later));
    EXPECT_EQ(root->getTreeItemChildAt(root->getTreeItemChildCount() - 1), later);
}

TEST_F(ProjectTree, ChildrenAreEnabledOnlyInAnOpenProjectWithItsPool)
{
    const QList<AbstractTreeItem*>& kinds = root->systemObjectTemplates;
    ASSERT_EQ(kinds.size(), 5);
    // Asks the root about each kind anew, so the same lambda shows the answers before and after
    // every change.
    auto enabled = [&] {
        QList<bool> answers;
        for (AbstractTreeItem* kind : kinds)
            answers << root->isTreeItemChildEnabled(kind);
        return answers;
    };
    // Order: signals, layout, interface, engine, config.
    EXPECT_EQ(enabled(), QList<bool>({true, true, false, false, true}));
    import(QString::fromLatin1(signalsSection));
    // Interface and engine become available with the pool. The signals kind stays enabled although
    // a pool exists; a second one is refused on insertion instead.
    EXPECT_EQ(enabled(), QList<bool>({true, true, true, true, true}));
    // The tree keeps its signals here. The empty path alone disables all five kinds.
    root->filePath.clear();
    EXPECT_EQ(enabled(), QList<bool>({false, false, false, false, false}));
}

// --- Requests of items and signals ------------------------------------------------------

TEST_F(ProjectTree, AutoConnectFollowsTheSignalsAccess)
{
    importAll();
    Plugin_GuiItem_Widget* label = item("btn");
    ASSERT_NE(label, nullptr);
    // The expected input and output names per signal, empty where the access does not allow that
    // direction. The label keeps its state from row to row, so "wo" also shows that the input "ro"
    // is dropped, and "none" that the output "wo" is.
    const struct
    {
        const char* signal;
        const char* in;
        const char* out;
        bool warned;
    } rows[] = {{"rw", "rw", "rw", false}, {"ro", "ro", "", false}, {"wo", "", "wo", false}, {"none", "", "", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.signal);
        // Keeps a warning of one row from counting for the next.
        messages.clear();
        label->setKavrioProperty("auto-connect", QString::fromLatin1(row.signal));
        EXPECT_EQ(label->getNameIn(), row.in);
        EXPECT_EQ(label->getNameOut(), row.out);
        EXPECT_EQ(messages.contains(QtWarningMsg, QStringLiteral("%1 has no read or write access").arg(row.signal)),
                  row.warned);
    }
}

TEST_F(ProjectTree, ActionListsFollowClicksAndMatchEvents)
{
    importAll();
    DataItem* x = root->getDataItem(QStringLiteral("x"));
    ASSERT_NE(x, nullptr);
    // Two events on the same signal give one entry in the list and one "append" message; the
    // counts below would be 2 if each event were entered separately.
    x->setMatchEvent(1, QStringLiteral("{resetGui}"));
    x->setMatchEvent(2, QStringLiteral("{resetGui}"));
    EXPECT_EQ(root->signalsWithActions, QList<QPointer<DataItem>>({x}));
    // Takes both events away in one call, and the signal leaves the list with a single "removed"
    // message.
    x->unsetMatchEvents();
    EXPECT_TRUE(root->signalsWithActions.isEmpty());
    EXPECT_EQ(messages.texts(QtInfoMsg).filter("[2] Action append for signal 'x'").size(), 1);
    EXPECT_EQ(messages.texts(QtInfoMsg).filter("[2] Action removed for signal 'x'").size(), 1);

    Plugin_GuiItem_Widget* label = item("btn");
    label->setKavrioPropertyEnable(QStringLiteral("on-click"), true);
    label->setKavrioProperty("on-click", "{panel.start}");
    EXPECT_EQ(root->guiItemsWithActions, QList<QPointer<Plugin_GuiItem_Widget>>({label}));
    // An empty action counts as none, so the item leaves the list.
    label->setKavrioProperty("on-click", "");
    EXPECT_TRUE(root->guiItemsWithActions.isEmpty());

    // Closing leaves both lists empty.
    label->setKavrioProperty("on-click", "{panel.start}");
    // Both lists are filled again, otherwise their being empty after close() would prove nothing.
    x->setMatchEvent(1, QStringLiteral("{resetGui}"));
    root->close();
    EXPECT_TRUE(root->guiItemsWithActions.isEmpty());
    EXPECT_TRUE(root->signalsWithActions.isEmpty());
}

TEST_F(ProjectTree, GuiByIdMatchesNamesAnywhereUnlessAnchored)
{
    importAll();
    // The id is used as a regular expression that may match anywhere: "btn" finds "btn1", "okbtn"
    // and "btn" but not "typed".
    root->guiById(QStringLiteral("btn"), QStringLiteral("title"), QStringLiteral("all"));
    EXPECT_EQ(item("btn1")->title(), "all");
    EXPECT_EQ(item("okbtn")->title(), "all");
    EXPECT_EQ(item("btn")->title(), "all");
    EXPECT_EQ(item("typed")->getKavrioProperty("title").toString(), "");
    // With both anchors the pattern fits just the one id, and "btn1" keeps the title from the
    // first call.
    root->guiById(QStringLiteral("^btn$"), QStringLiteral("title"), QStringLiteral("one"));
    EXPECT_EQ(item("btn")->title(), "one");
    EXPECT_EQ(item("btn1")->title(), "all");
    // A pattern that is no regular expression touches nothing.
    root->guiById(QStringLiteral("(btn"), QStringLiteral("title"), QStringLiteral("none"));
    EXPECT_EQ(item("btn")->title(), "one");
}

TEST_F(ProjectTree, EditModeReachesLaterLayoutsAndOpensNewItems)
{
    // Switched on while there is no panel yet, so the root has to remember the mode and hand it to
    // the layout imported next.
    root->setEditMode(true);
    importAll();
    ASSERT_NE(root->layout, nullptr);
    EXPECT_TRUE(root->layout->property("edit-mode").toBool());
    EXPECT_TRUE(item("btn")->property("edit-mode").toBool());

    QSignalSpy editing(root.get(), &ConfigHandler::startEditProperty);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<label id='added'/>")));
    // Index 0 puts the new label before the five existing items. In edit mode the root then asks
    // for its properties to be edited, with the new item as the signal's argument.
    root->onAddElement(container(), document.documentElement(), fileVersion, 0);
    ASSERT_EQ(editing.count(), 1);
    EXPECT_EQ(editing.at(0).at(0).value<AbstractTreeItem*>(), static_cast<AbstractTreeItem*>(item("added")));
    EXPECT_EQ(container()->indexOfTreeItemChild(item("added")), 0);

    root->setEditMode(false);
    ASSERT_TRUE(document.setContent(QStringLiteral("<label id='quiet'/>")));
    root->onAddElement(container(), document.documentElement(), fileVersion, -1);
    // The count stays at 1 from the first item: outside edit mode the label is added but no
    // editing is requested.
    EXPECT_EQ(editing.count(), 1);
    EXPECT_NE(item("quiet"), nullptr);
}

// Swapping puts the new item in the old one's place with its properties;
// the old one is out of the tree before it is freed.
TEST_F(ProjectTree, SwapKeepsPlaceAndPropertiesAndLeavesNothingOfTheOld)
{
    importAll();
    Plugin_GuiItem_Widget* parent = container();
    ASSERT_NE(parent, nullptr);
    // A QPointer turns null when its object is deleted, which is how the test sees that the old
    // item is gone.
    QPointer<Plugin_GuiItem_Widget> old = item("typed");
    old->setKavrioProperty("title", "Speed");
    QSignalSpy removed(parent, &Plugin_GuiItem_Widget::beforeRowRemoved);
    // The model learns of changes through the two connections below. If a row signal were missing
    // or came at the wrong moment, its rows would differ from the container's children.
    CaptionModel model(parent);
    QObject::connect(parent, &Plugin_GuiItem_Widget::afterRowInserted, &model, &AbstractTreeModel::onAfterRowInserted);
    QObject::connect(parent, &Plugin_GuiItem_Widget::beforeRowRemoved, &model, &AbstractTreeModel::onBeforeRowRemoved);
    // In this mode the tester reports a broken model as a warning containing "FAIL" and lets the
    // program go on. The check of the captured warnings further down is what turns that into a
    // test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<label/>")));

    root->onSwap(old, document.documentElement(), fileVersion);
    EXPECT_TRUE(old.isNull());
    // One item out and one in leaves five, and index 1 is where "typed" stood.
    ASSERT_EQ(parent->getTreeItemChildCount(), 5);
    auto* swapped = dynamic_cast<Plugin_GuiItem_Widget*>(parent->getTreeItemChildAt(1));
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(swapped->getObjectType(), "label");
    // The template was a bare label element, so id, title and output signal can only have come
    // from the old item.
    EXPECT_EQ(swapped->objectName(), "typed");
    EXPECT_EQ(swapped->title(), "Speed");
    EXPECT_EQ(swapped->getNameOut(), "grp.speed");
    EXPECT_EQ(removed.count(), 1);
    ASSERT_EQ(model.rowCount(), 5);
    // Compares the model with the tree row by row, since equal counts could hide a wrong order or
    // a stale item.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(model.getItem(model.index(row, 0)), parent->getTreeItemChildAt(row)) << row;
    EXPECT_FALSE(messages.texts(QtWarningMsg).join('\n').contains("FAIL")) << messages.texts().join('\n').toStdString();

    // The panel root itself is neither swapped nor removed.
    root->onSwap(root->layout, document.documentElement(), fileVersion);
    // Both requests name the panel itself and are ignored: it is still there with its one child,
    // the container.
    root->onRemoveMe(root->layout);
    EXPECT_NE(root->layout, nullptr);
    EXPECT_EQ(root->layout->getTreeItemChildCount(), 1);

    root->onRemoveMe(swapped);
    EXPECT_EQ(parent->getTreeItemChildCount(), 4);
    EXPECT_EQ(model.rowCount(), 4);
    // The model stops following the container before it is emptied. The container itself lives on
    // until the root is destroyed in TearDown.
    QObject::disconnect(parent, nullptr, &model, nullptr);
    model.clear();
}

// The panel's own requests are carried out like those of the items on it:
// a kind dropped with the right button on an item placed directly on the
// panel reaches the panel and replaces that item (the items it holds move
// into the new one), and an item dropped on the panel's background is added.
TEST_F(ProjectTree, PanelsOwnSwapAndAddReachTheRoot)
{
    importAll();
    QPointer<Plugin_GuiItem_Widget> top = container();
    ASSERT_NE(top, nullptr);
    top->setKavrioProperty("title", "Top");
    // Kept as pointers for the comparison after the swap, which shows that the same five objects
    // moved over in the same order and were not built again.
    const QList<Plugin_GuiItem_Widget*> held = top->getChildItems();
    ASSERT_EQ(held.size(), 5);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<testContainer/>")));
    // Emitted on the panel where other tests call onSwap directly, so the test depends on the root
    // having connected the panel's signal.
    emit root->layout->swap(top, document.documentElement(), fileVersion);
    EXPECT_TRUE(top.isNull());
    ASSERT_EQ(root->layout->getTreeItemChildCount(), 1);
    auto* swapped = dynamic_cast<Plugin_GuiItem_Widget*>(root->layout->getTreeItemChildAt(0));
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(swapped->getObjectType(), "testContainer");
    EXPECT_EQ(swapped->title(), "Top");
    EXPECT_EQ(swapped->getChildItems(), held);

    ASSERT_TRUE(document.setContent(QStringLiteral("<checkBox id='added'/>")));
    // The panel names itself as the parent. Index 0 places the check box before the swapped
    // container, which makes two children.
    emit root->layout->addElement(root->layout, document.documentElement(), fileVersion, 0);
    ASSERT_EQ(root->layout->getTreeItemChildCount(), 2);
    EXPECT_EQ(root->layout->getTreeItemChildAt(0), static_cast<AbstractTreeItem*>(item("added")));
}

// The pool reaches every section whichever comes first; without it none
// holds a pointer to it, and a new one binds everything again.
TEST_F(ProjectTree, SignalPoolReplacedRebindsFieldsEngineAndLabels)
{
    importAll();
    DataItemPool* first = root->dataItemPool;
    ASSERT_NE(first, nullptr);
    // Takes the pool out of the tree while the other sections stay. Each of them must let go of it
    // at once, as the null checks show before any event is processed.
    root->deleteTreeItemChild(first);
    EXPECT_EQ(root->dataItemPool, nullptr);
    EXPECT_EQ(root->comInterface->getDataItemPool(), nullptr);
    EXPECT_EQ(item("btn")->getDataItemPool(), nullptr);
    EXPECT_EQ(root->layout->getDataItemPool(), nullptr);
    // The label keeps its input port; just the signal behind it is gone.
    EXPECT_EQ(item("btn")->inPort()->getSignal(), nullptr);

    import(QString::fromLatin1(signalsSection));
    ASSERT_NE(root->dataItemPool, nullptr);
    EXPECT_EQ(item("btn")->getDataItemPool(), root->dataItemPool);
    // The port is bound again by the signal's name, now to the object in the new pool.
    EXPECT_EQ(item("btn")->inPort()->getSignal(), root->getDataItem(QStringLiteral("x")));

    // The engine encodes x again.
    RecordingOwner sent;
    // Attached to the stream the engine writes to, so it records the characters that go out.
    ASSERT_TRUE(sent.attach(root->getDataItem(QStringLiteral("txStream"))));
    RecordingOwner writer;
    ASSERT_TRUE(writer.attach(root->getDataItem(QStringLiteral("x"))));
    writer.write(5);
    // Checked without waiting: the engine encodes during the write itself. The label, in contrast,
    // is given time to follow.
    EXPECT_EQ(sent.stream(), QByteArray("x=5\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownValue("btn") == "5"; }, waitLimitMs));

    // The interface's fields found their new signals.
    auto* field = item("typed")->findChild<QLineEdit*>();
    // The same round trip as in the end-to-end test. It needs both message fields bound to the new
    // pool: one to send grp.speed, the other to receive speedBack.
    QTest::keyClicks(field, QStringLiteral("9"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownValue("back") == "9"; }, waitLimitMs))
        << shownValue("back").toStdString();
}

// --- Closing ------------------------------------------------------------------------

TEST_F(ProjectTree, CloseRunsTheCloseScriptAndEmptiesTheProject)
{
    QFile script(folder.filePath(QStringLiteral("close.script")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The explicit size of 12 is 4 bytes of script, the zero and 7 bytes behind it. The script is
    // expected to end at the zero, so "ignored" must not arrive.
    script.write(QByteArray("y=1\n\0ignored", 12));
    // Closing flushes the text to disk before close() of the project reads it.
    script.close();
    import(QString::fromLatin1(signalsSection)
           + QStringLiteral("<config before-configuration-close=\"close.script\"/>"));
    ASSERT_NE(root->configData, nullptr);
    QStringList scripts;
    // The configuration item exists only once its section is imported, so the connection has to
    // come after that and before the close.
    QObject::connect(root->configData, &ConfigData::executeScript, [&](QString text) { scripts << text; });
    QSignalSpy disabled(root.get(), &ConfigHandler::disableEditProperty);
    QSignalSpy enabled(root.get(), &ConfigHandler::enableEditProperty);

    root->close();
    EXPECT_EQ(scripts, QStringList({"y=1\n"}));
    // Each signal comes exactly once per close. The two spies count separately and do not show
    // which came first.
    EXPECT_EQ(disabled.count(), 1);
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_TRUE(root->filePath.isEmpty());
    EXPECT_TRUE(root->projectDir.isEmpty());
    // The root itself survives, without children and with its section pointers back at null, so
    // that they do not point to deleted objects.
    EXPECT_EQ(root->getTreeItemChildCount(), 0);
    EXPECT_EQ(root->dataItemPool, nullptr);
    EXPECT_EQ(root->configData, nullptr);
}

TEST_F(ProjectTree, DestroyingTheRootWithAProjectOpenClosesItFirst)
{
    QFile script(folder.filePath(QStringLiteral("close.script")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("x=1\n");
    script.close();
    importAll();
    import(QStringLiteral("<config before-configuration-close=\"close.script\"/>"));
    // The project's config came with importAll; the second is refused.
    ASSERT_NE(root->configData, nullptr);
    // Set on the item that importAll() created, since the attribute of the refused second section
    // never reached the tree.
    root->configData->setKavrioProperty("before-configuration-close", "close.script");
    QStringList scripts;
    QObject::connect(root->configData, &ConfigData::executeScript, [&](QString text) { scripts << text; });
    // The destructor closes the open project while the configuration item still exists, otherwise
    // its script would not arrive. The later reset in TearDown finds the pointer already null and
    // does nothing.
    root.reset();
    EXPECT_EQ(scripts, QStringList({"x=1\n"}));
}

} // namespace
