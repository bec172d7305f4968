// GUI items as nodes of the panel's tree: child layout, tree answers, click
// actions, key capture, the context menu, scripts and the project's walks.
#include "CaptionModel.h"
#include "GuiTestPanel.h"
#include "GuiTestRoot.h"
#include "MessageCapture.h"
#include "PGuiItem_Test_CheckBox.h"
#include "PGuiItem_Test_ComboBox.h"
#include "PGuiItem_Test_Container.h"
#include "PGuiItem_Test_Display.h"
#include "PGuiItem_Test_LineEdit.h"
#include "QvXmlStore_Node.h"
#include "SignalFixtures.h"
#include "Signal_PortOwnerDummy.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

const char* const signalsText = R"(<signals>
    <var name="u16" type="uint16" title="Temperature" access="read-write"/>
    <var name="text" type="char" access="read-write"/>
    <var name="flag" type="bit" access="read-write"/>
    <var name="ro" type="uint16" access="read-only"/>
    <var name="wo" type="uint16" access="write-only"/>
    <var name="none" type="uint16" access="none"/>
</signals>)";

const QString keyPositions[] = {QStringLiteral("pos-x"), QStringLiteral("pos-y"), QStringLiteral("pos-width"),
                                QStringLiteral("pos-hight")};

// One template of each test kind; without a plug-in the panel deletes them.
QList<AbstractTreeItem*> testTemplates()
{
    return {new PGuiItem_Test_Display(nullptr), new PGuiItem_Test_CheckBox(nullptr),
            new PGuiItem_Test_ComboBox(nullptr), new PGuiItem_Test_LineEdit(nullptr),
            new PGuiItem_Test_Container(nullptr)};
}

Plugin_GuiItem_Widget* childAt(AbstractTreeItem* parent, int index)
{
    return dynamic_cast<Plugin_GuiItem_Widget*>(parent->getTreeItemChildAt(index));
}

class GuiItemTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.loadSignals(QString::fromLatin1(signalsText));
        panel = std::make_unique<GuiTestPanel>(&root, testTemplates());
        panel->resize(600, 400);
        panel->show();
        messages.clear();
    }

    void TearDown() override { panel.reset(); }

    // Loads a layout section and returns the first item it made.
    Plugin_GuiItem_Widget* load(const char* xml)
    {
        const int before = panel->getTreeItemChildCount();
        EXPECT_TRUE(panel->loadLayout(QString::fromLatin1(xml)));
        // New items show and get their size on the next pass of the loop.
        QCoreApplication::processEvents();
        return panel->getTreeItemChildCount() > before ? childAt(panel.get(), before) : nullptr;
    }

    Plugin_GuiItem_Widget* create(const char* kind)
    {
        QDomDocument document;
        QDomElement element = document.createElement(QString::fromLatin1(kind));
        return dynamic_cast<Plugin_GuiItem_Widget*>(panel->createTreeItem(element));
    }

    GuiTestRoot root;
    std::unique_ptr<GuiTestPanel> panel;
    MessageCapture messages;
};

// --- Child layout -------------------------------------------------------------------

struct LayoutCase
{
    const char* from;
    const char* to;
    // What the container reports afterwards.
    const char* layout;
};

class GuiItemLayout : public GuiItemTree, public ::testing::WithParamInterface<LayoutCase>
{
};

// Whatever the switch, the children stay consistent with the container's
// mode: floating ones hang from the container widget at their stored
// position with their position keys open; laid-out ones sit in the layout in
// tree order with the keys closed; only visible ones show.
TEST_P(GuiItemLayout, ChildrenFollowTheLayout)
{
    const LayoutCase& row = GetParam();
    Plugin_GuiItem_Widget* container = load(R"(<layout>
        <testContainer>
            <testDisplay title="a"/>
            <testDisplay title="b" visible="no"/>
            <testDisplay title="c"/>
        </testContainer></layout>)");
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->getTreeItemChildCount(), 3);
    // Positions count only while the parent floats.
    container->setKavrioProperty("layout", "float");
    for (int i = 0; i < 3; ++i) {
        Plugin_GuiItem_Widget* child = childAt(container, i);
        child->setKavrioProperty("pos-x", 10 + 50 * i);
        child->setKavrioProperty("pos-y", 7 * i);
        child->setKavrioProperty("pos-width", 40);
        child->setKavrioProperty("pos-hight", 20);
    }
    container->setKavrioProperty("layout", QString::fromLatin1(row.from));

    container->setKavrioProperty("layout", QString::fromLatin1(row.to));
    // Widgets put into a layout show on the next pass of the event loop.
    QCoreApplication::processEvents();

    EXPECT_EQ(container->getKavrioProperty("layout").toString(), row.layout);
    const bool floating = QString::fromLatin1(row.layout) == "float";
    EXPECT_EQ(container->isFloatLayout(), floating);
    QBoxLayout* layout = container->getChildLayout();
    ASSERT_NE(layout, nullptr);
    if (!floating) {
        EXPECT_EQ(layout->direction(),
                  QString::fromLatin1(row.layout) == "vertical" ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Plugin_GuiItem_Widget* child = childAt(container, i);
        EXPECT_EQ(child->parentWidget(), container->getContainer());
        EXPECT_EQ(child->isVisible(), i != 1);
        for (const QString& key : keyPositions)
            EXPECT_EQ(child->isKavrioPropertyEnabled(key), floating) << key.toStdString();
        if (floating) {
            EXPECT_EQ(layout->indexOf(child), -1);
            EXPECT_EQ(child->geometry(), QRect(10 + 50 * i, 7 * i, 40, 20));
        } else {
            EXPECT_EQ(layout->indexOf(child), i);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, GuiItemLayout,
    ::testing::Values(LayoutCase{"horizontal", "vertical", "vertical"},
                      LayoutCase{"vertical", "horizontal", "horizontal"},
                      LayoutCase{"vertical", "float", "float"}, LayoutCase{"float", "horizontal", "horizontal"},
                      LayoutCase{"float", "vertical", "vertical"}, LayoutCase{"vertical", "", "horizontal"},
                      // Other texts change nothing.
                      LayoutCase{"vertical", "grid", "vertical"}, LayoutCase{"vertical", "Vertical", "vertical"},
                      LayoutCase{"float", "grid", "float"}));

// Inserting keeps one order for the layout and the tree: -1 and indexes past
// the end append, 0 goes first.
TEST_F(GuiItemTree, InsertsKeepLayoutAndTreeInOneOrder)
{
    Plugin_GuiItem_Widget* container = load("<layout><testContainer/></layout>");
    ASSERT_NE(container, nullptr);
    QStringList expected;
    const QPair<int, const char*> inserts[] = {{-1, "a"}, {-1, "b"}, {0, "c"}, {99, "d"}, {1, "e"}};
    for (const auto& insert : inserts) {
        Plugin_GuiItem_Widget* item = create("testDisplay");
        item->setKavrioProperty("title", QString::fromLatin1(insert.second));
        ASSERT_TRUE(item->setTreeItemParent(container, insert.first));
        const int at = insert.first < 0 || insert.first > expected.size() ? expected.size() : insert.first;
        expected.insert(at, QString::fromLatin1(insert.second));
    }
    QStringList inTree, inLayout;
    for (int i = 0; i < container->getTreeItemChildCount(); ++i)
        inTree << childAt(container, i)->title();
    for (int i = 0; i < container->getChildLayout()->count(); ++i)
        inLayout << dynamic_cast<Plugin_GuiItem_Widget*>(container->getChildLayout()->itemAt(i)->widget())->title();
    EXPECT_EQ(inTree, expected);
    EXPECT_EQ(inLayout, expected);
}

// A floating child renders at its stored position, a laid-out one where its
// layout puts it.
TEST_F(GuiItemTree, FloatingAndVerticalChildrenRenderWhereTheyAre)
{
    Plugin_GuiItem_Widget* container = load(R"(<layout>
        <testContainer layout="float"><testDisplay style-sheet="background: red"/></testContainer></layout>)");
    ASSERT_NE(container, nullptr);
    Plugin_GuiItem_Widget* child = childAt(container, 0);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(container->getKavrioProperty("layout").toString(), "float");
    child->setKavrioProperty("pos-x", 30);
    child->setKavrioProperty("pos-y", 40);
    QCoreApplication::processEvents();

    const QImage floating = container->getContainer()->grab().toImage();
    EXPECT_EQ(floating.pixelColor(35, 45), QColor(Qt::red));
    EXPECT_NE(floating.pixelColor(25, 45), QColor(Qt::red));

    container->setKavrioProperty("layout", "vertical");
    QCoreApplication::processEvents();
    const QRect placed = child->geometry();
    EXPECT_NE(placed.topLeft(), QPoint(30, 40));
    const QImage vertical = container->getContainer()->grab().toImage();
    EXPECT_EQ(vertical.pixelColor(placed.center()), QColor(Qt::red));
}

// Children go only where a layout can take them, and only to containers.
TEST_F(GuiItemTree, ChildrenAreRefusedWithoutAContainer)
{
    Plugin_GuiItem_Widget* display = load("<layout><testDisplay/></layout>");
    ASSERT_NE(display, nullptr);
    Plugin_GuiItem_Widget* orphan = create("testDisplay");
    EXPECT_FALSE(orphan->setTreeItemParent(display, -1));
    EXPECT_EQ(orphan->getTreeItemParent(), nullptr);
    delete orphan;

    // A container kind that never made its child layout.
    class NoLayout : public Plugin_GuiItem_Widget
    {
    public:
        NoLayout()
            : Plugin_GuiItem_Widget(nullptr, QStringLiteral("bare"), true, false, false, QStringLiteral("horizontal"))
        {
        }
        bool acceptsDataItem(DataItem*) override { return false; }
        AbstractTreeItem* createInstance() override { return new NoLayout(); }
    };
    NoLayout bare;
    auto* child = new PGuiItem_Test_Display(nullptr);
    EXPECT_FALSE(bare.insertChild(-1, child));
    EXPECT_EQ(child->parentWidget(), nullptr);
    delete child;

    // A child under a non-container, and an unknown kind: the rest loads.
    messages.clear();
    load(R"(<layout><testDisplay><testDisplay/></testDisplay><noSuchKind/><testCheckBox/></layout>)");
    EXPECT_TRUE(messages.contains(QtCriticalMsg, "GuiItem 'noSuchKind' unknown."));
    ASSERT_EQ(panel->getTreeItemChildCount(), 3);
    EXPECT_EQ(childAt(panel.get(), 1)->getTreeItemChildCount(), 0);
    EXPECT_EQ(childAt(panel.get(), 2)->getObjectType(), "testCheckBox");
}

// --- Tree answers -------------------------------------------------------------------

// The model follows items that are loaded, moved, deleted and closed, and
// Qt's model tester finds nothing wrong on the way.
TEST_F(GuiItemTree, ModelFollowsInsertsMovesDeletesAndCloses)
{
    CaptionModel model(panel.get());
    panel->setModel(&model);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    load(R"(<layout>
        <testContainer title="left"><testDisplay title="a"/><testDisplay title="b"/></testContainer>
        <testContainer title="right"/></layout>)");
    Plugin_GuiItem_Widget* left = childAt(panel.get(), 0);
    Plugin_GuiItem_Widget* right = childAt(panel.get(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex leftIndex = model.index(0, 0);
    EXPECT_EQ(model.rowCount(leftIndex), 2);
    EXPECT_EQ(model.data(model.index(1, 0, leftIndex)).toString(), "b");

    ASSERT_TRUE(childAt(left, 0)->setTreeItemParent(right, -1));
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 1);
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 1);

    left->deleteTreeItemChild(childAt(left, 0));
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);

    childAt(right, 0)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(right->getTreeItemChildCount(), 0);
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 0);

    panel->deleteTreeItemChild(left);
    EXPECT_EQ(model.rowCount(), 1);
    // The tester reports through warnings.
    EXPECT_FALSE(messages.texts(QtWarningMsg).join('\n').contains("FAIL")) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
    panel->setModel(nullptr);
    model.clear();
}

TEST_F(GuiItemTree, CaptionsAndInfoPathsNameItemsByKind)
{
    Plugin_GuiItem_Widget* container = load(R"(<layout>
        <testContainer><testDisplay title="abcdefghijklmnopqrstuvwxy"/>
        <testDisplay title="abcdefghijklmnopqrstuvwxyz"/></testContainer></layout>)");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(childAt(container, 0)->getCaptionText(), "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(childAt(container, 1)->getCaptionText(), "abcdefghijklmnopqrstuvw...");
    // The panel is a scope root: short paths start below it.
    EXPECT_EQ(container->getTreeItemFullInfoPath(), "layout.testContainer");
    EXPECT_EQ(childAt(container, 0)->getTreeItemFullInfoPath(), "layout.testContainer.testDisplay");
    EXPECT_EQ(container->getTreeItemShortInfoPath(), "testContainer");
    EXPECT_EQ(childAt(container, 0)->getTreeItemShortInfoPath(), "testContainer.testDisplay");
    EXPECT_EQ(panel->getTreeItemShortInfoPath(), "layout");
}

TEST_F(GuiItemTree, DocTableRowsAlternateFromTheHeader)
{
    PGuiItem_Test_Display item(nullptr);
    const QString light = "<tr style='background-color:#DAEEF3'>";
    const QString dark = "<tr style='background-color:#B7DEE8'>";
    EXPECT_EQ(item.appendDocTableRow({"x"}, "td"), dark + "<td>x</td></tr>");
    EXPECT_EQ(item.appendDocTableHeader({"Key", "Value"}), dark + "<th>Key</th><th>Value</th></tr>");
    EXPECT_EQ(item.appendDocTableRow({"a", "1"}, "td"), light + "<td>a</td><td>1</td></tr>");
    EXPECT_EQ(item.appendDocTableRow({"b", "2"}, "td"), dark + "<td>b</td><td>2</td></tr>");
    EXPECT_EQ(item.appendDocTableHeader({"K"}), dark + "<th>K</th></tr>");
    EXPECT_EQ(item.appendDocTableRow({}, "td"), light + "</tr>");
}

// The data paths are saved only while no auto-connect path decides them;
// the settings button never is.
TEST_F(GuiItemTree, SavedItemLeavesOutDerivedProperties)
{
    Plugin_GuiItem_Widget* item = load(R"(<layout><testDisplay data-in="u16" data-out="u16"/></layout>)");
    ASSERT_NE(item, nullptr);
    const Version version(2, 38, 0);
    std::unique_ptr<QvXmlStore_Node> plain(item->exportToXmlX(version));
    const QString plainText = plain->toString(false, 0, 0, true);
    EXPECT_TRUE(plainText.contains("data-in=\"u16\"")) << plainText.toStdString();
    EXPECT_TRUE(plainText.contains("data-out=\"u16\""));
    EXPECT_FALSE(plainText.contains("custom-settings-dialog"));

    item->setKavrioProperty("auto-connect", "u16");
    ASSERT_EQ(item->getNameIn(), "u16");
    std::unique_ptr<QvXmlStore_Node> auto_(item->exportToXmlX(version));
    const QString autoText = auto_->toString(false, 0, 0, true);
    EXPECT_TRUE(autoText.contains("auto-connect=\"u16\"")) << autoText.toStdString();
    EXPECT_FALSE(autoText.contains("data-in"));
    EXPECT_FALSE(autoText.contains("data-out"));
}

// --- Click actions ------------------------------------------------------------------

class ClickProbe : public PGuiItem_Test_Display
{
public:
    ClickProbe()
        : PGuiItem_Test_Display(nullptr)
    {
        setKavrioPropertyEnable(QStringLiteral("on-click"), true);
    }
    QByteArray value() const { return clickValue; }
    QStringList events() const { return clickEvents; }
};

struct ClickCase
{
    QString text;
    QByteArray value;
    QStringList events;
};

class GuiItemClick : public ::testing::TestWithParam<ClickCase>
{
};

TEST_P(GuiItemClick, OnClickTextGivesValueAndEvents)
{
    const ClickCase& row = GetParam();
    ClickProbe item;
    QSignalSpy updated(&item, &Plugin_GuiItem_Widget::actionUpdated);
    item.setKavrioProperty("on-click", "{first}");
    item.setKavrioProperty("on-click", row.text);
    EXPECT_EQ(item.value(), row.value);
    EXPECT_EQ(item.events(), row.events);
    EXPECT_EQ(item.getKavrioProperty("on-click").toString(), row.text);
    EXPECT_EQ(updated.count(), row.text == "{first}" ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GuiItemClick,
    ::testing::Values(
        ClickCase{"var=ON\\r|{panel.start}|{panel.log}", QByteArray("ON\r"),
                  {"clickEvent:panel.start", "clickEvent:panel.log"}},
        ClickCase{"var=a|var=b", "ab", {}}, ClickCase{"var=x\\r", "x\r", {}}, ClickCase{"{a_b}", "", {}},
        ClickCase{"{a.b}", "", {"clickEvent:a.b"}}, ClickCase{"xvar=5", "5", {}}, ClickCase{"", "", {}},
        ClickCase{"||", "", {}}, ClickCase{"{}", "", {}}, ClickCase{"var=", "", {}},
        // Characters outside Latin-1 cannot be sent as such.
        ClickCase{QString::fromUtf8("var=\xE2\x82\xAC\xC3\xA9"), QByteArray("?\xE9"), {}},
        // The value runs to the end of its part, braces and all.
        ClickCase{"var={x}", "{x}", {}}));

// --- Keys, presses and the context menu ------------------------------------------------

// Captures the bytes written to a signal.
struct SignalRecorder
{
    explicit SignalRecorder(DataItem* signal) { EXPECT_TRUE(owner.attach(signal)); }
    RecordingOwner owner;
};

TEST_F(GuiItemTree, CapturedKeysGoOutAsBytes)
{
    Plugin_GuiItem_Widget* item = load(R"(<layout><testLineEdit data-out="text" capture-key="true"/></layout>)");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->outPort()->getSignal(), nullptr);
    auto* field = item->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    SignalRecorder recorder(root.signal("text"));

    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_Up);
    // A keypad Enter that brings no text.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QString());
    QApplication::sendEvent(field, &enter);
    EXPECT_EQ(recorder.owner.byteArrays, QList<QByteArray>({"a", "\x1b[A", "\r"}));
    // Captured keys do not edit the field.
    EXPECT_EQ(field->text(), "");

    // Keys without text that send nothing go on to the field.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    EXPECT_FALSE(item->eventFilter(field, &f1));
    field->setText("xyz");
    QTest::keyClick(field, Qt::Key_Home);
    EXPECT_EQ(field->cursorPosition(), 0);
    EXPECT_EQ(recorder.owner.byteArrays.size(), 3);

    // Without a bound output the keys are swallowed.
    item->setKavrioProperty("data-out", "");
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text(), "xyz");
    EXPECT_EQ(recorder.owner.byteArrays.size(), 3);

    // With capture off the field edits as usual.
    item->setKavrioProperty("capture-key", false);
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text(), "bxyz");
}

TEST_F(GuiItemTree, ReadyReadBytesGoToTheBoundOutput)
{
    Plugin_GuiItem_Widget* item = load(R"(<layout><testLineEdit/></layout>)");
    ASSERT_NE(item, nullptr);
    SignalRecorder recorder(root.signal("text"));
    item->onReadyRead("lost");
    item->setKavrioProperty("data-out", "text");
    item->onReadyRead("abc");
    EXPECT_EQ(recorder.owner.byteArrays, QList<QByteArray>({"abc"}));
}

// In edit mode a press on a watched child opens the item for editing and
// still reaches the child.
TEST_F(GuiItemTree, PressInEditModeStartsEditingAndReachesTheChild)
{
    Plugin_GuiItem_Widget* item = load(R"(<layout><testCheckBox data-in="flag" data-out="flag"/></layout>)");
    ASSERT_NE(item, nullptr);
    auto* box = item->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    QSignalSpy editing(item, &Plugin_GuiItem_Widget::startEditProperty);
    // On the indicator: a check box takes only clicks on its indicator and
    // text.
    const QPoint indicator(6, box->height() / 2);

    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
    EXPECT_EQ(editing.count(), 0);
    EXPECT_TRUE(box->isChecked());

    emit root.editMode(true);
    EXPECT_TRUE(item->property("edit-mode").toBool());
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
    ASSERT_EQ(editing.count(), 1);
    EXPECT_EQ(editing.at(0).at(0).value<AbstractTreeItem*>(), static_cast<AbstractTreeItem*>(item));
    EXPECT_FALSE(box->isChecked());

    // Items placed later take the current mode.
    root.editModeOn = true;
    Plugin_GuiItem_Widget* later = load(R"(<layout><testCheckBox/></layout>)");
    EXPECT_TRUE(later->property("edit-mode").toBool());
}

// A producer that offers automatic get requests for the signals it writes.
class GetRequestProducer : public RecordingOwner
{
public:
    bool hasAutoGet(DataItem*) override { return true; }
    bool isAutoGetEnabled(DataItem*) override { return enabled; }
    bool setAutoGetEnabled(DataItem*, bool on) override
    {
        enabled = on;
        return true;
    }
    bool enabled = true;
};

// The actions of the context menu that pops up for the item, closed by a
// timer; empty when no menu shows.
QStringList contextMenuOf(Plugin_GuiItem_Widget* item, bool* autoGetChecked)
{
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            shown << action->text();
            if (action->isCheckable())
                *autoGetChecked = action->isChecked();
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), item->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(item, &event);
    QCoreApplication::processEvents();
    return shown;
}

TEST_F(GuiItemTree, ContextMenuOffersGetRequestsOnlyWhereTheSignalHasThem)
{
    Plugin_GuiItem_Widget* item = load(R"(<layout><testDisplay data-in="u16"/></layout>)");
    ASSERT_NE(item, nullptr);
    bool checked = false;
    EXPECT_TRUE(contextMenuOf(item, &checked).isEmpty());

    GetRequestProducer producer;
    ASSERT_TRUE(producer.attach(root.signal("u16")));
    EXPECT_EQ(contextMenuOf(item, &checked),
              QStringList({"Send get request at regular intervals", "Send single get request"}));
    EXPECT_TRUE(checked);
    producer.enabled = false;
    contextMenuOf(item, &checked);
    EXPECT_FALSE(checked);
}

// Whatever runs in the menu's loop (data, timers, queued calls) may delete
// the item and its menu with it; the item touches neither afterwards.
TEST_F(GuiItemTree, ItemDeletedWhileItsMenuIsOpenIsLeftAlone)
{
    Plugin_GuiItem_Widget* item = load(R"(<layout><testDisplay data-in="u16"/></layout>)");
    ASSERT_NE(item, nullptr);
    GetRequestProducer producer;
    ASSERT_TRUE(producer.attach(root.signal("u16")));
    QPointer<Plugin_GuiItem_Widget> watched(item);
    bool menuShown = false;
    QTimer::singleShot(0, [&] {
        menuShown = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        panel->deleteTreeItemChilds();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), item->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(item, &event);
    EXPECT_TRUE(menuShown);
    EXPECT_FALSE(watched);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// --- Scripts ------------------------------------------------------------------------

TEST_F(GuiItemTree, ScriptFilesAreReadUpToTheFirstZeroByte)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("start.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("u16=5\n\xC3\xA9\0rest", 12));
    file.close();
    PGuiItem_Test_Display item(nullptr);
    QObject::connect(&item, &Plugin_GuiItem_Widget::executeScript, &root, &GuiTestRoot::onExecuteScript);
    item.setBasePath(folder.path(), false);

    QString relative = "start.txt";
    item.loadAndExecuteScript(relative);
    QString absolute = folder.filePath("start.txt");
    item.loadAndExecuteScript(absolute);
    EXPECT_EQ(root.scripts, QStringList({QString::fromUtf8("u16=5\n\xC3\xA9"), QString::fromUtf8("u16=5\n\xC3\xA9")}));
    EXPECT_EQ(relative, "start.txt");
    EXPECT_TRUE(messages.contains(QtInfoMsg, "Executing after configuration load script '" + absolute + "'"));

    QString empty;
    messages.clear();
    item.loadAndExecuteScript(empty);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Nothing that is no regular file is read; a FIFO would block the program.
TEST_F(GuiItemTree, UnreadableScriptsRunNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PGuiItem_Test_Display item(nullptr);
    QObject::connect(&item, &Plugin_GuiItem_Widget::executeScript, &root, &GuiTestRoot::onExecuteScript);
    item.setBasePath(folder.path(), false);

    for (const QString& path : {folder.filePath("missing.txt"), folder.path(), fifo, QStringLiteral("/dev/null")}) {
        messages.clear();
        QString argument = path;
        item.loadAndExecuteScript(argument);
        EXPECT_TRUE(messages.contains(QtCriticalMsg, "Can't open file for read: '" + path + "'")) << path.toStdString();
    }
    // Without a project folder a relative name is not looked up from "/".
    item.setBasePath(QString(), false);
    messages.clear();
    QString relative = "etc/hostname";
    item.loadAndExecuteScript(relative);
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList({"Can't open file for read: 'etc/hostname'"}));
    EXPECT_TRUE(root.scripts.isEmpty());
}

// --- Walks --------------------------------------------------------------------------

QStringList* hookJournal = nullptr;

// Items that note their project hooks by title.
template <typename Base>
class HookItem : public Base
{
public:
    HookItem()
        : Base(nullptr)
    {
    }
    void afterConfigurationLoad() override { *hookJournal << "load " + this->title(); }
    void beforeConfigurationClose() override { *hookJournal << "close " + this->title(); }
};

TEST_F(GuiItemTree, HooksReachTheTopFirstOnLoadAndTheLeavesFirstOnClose)
{
    QStringList journal;
    hookJournal = &journal;
    HookItem<PGuiItem_Test_Container> top;
    top.setKavrioProperty("title", "top");
    auto* inner = new HookItem<PGuiItem_Test_Container>();
    inner->setKavrioProperty("title", "inner");
    auto* leaf = new HookItem<PGuiItem_Test_Display>();
    leaf->setKavrioProperty("title", "leaf");
    auto* last = new HookItem<PGuiItem_Test_Display>();
    last->setKavrioProperty("title", "last");
    ASSERT_TRUE(top.insertChild(-1, inner));
    ASSERT_TRUE(inner->insertChild(-1, leaf));
    ASSERT_TRUE(top.insertChild(-1, last));

    top.executeAfterConfigurationLoad();
    top.executeBeforeConfigurationClose();
    EXPECT_EQ(journal, QStringList({"load top", "load inner", "load leaf", "load last", "close leaf", "close inner",
                                    "close last", "close top"}));
    hookJournal = nullptr;
}

TEST_F(GuiItemTree, ConnectionCheckWarnsOncePerMissingPath)
{
    Plugin_GuiItem_Widget* container = load(R"(<layout><testContainer>
        <testDisplay data-in="a.b"/>
        <testDisplay auto-connect="a.b"/>
        <testDisplay data-in="u16" data-out="gone"/>
        <testDisplay data-in="u16"/>
        </testContainer></layout>)");
    ASSERT_NE(container, nullptr);
    messages.clear();
    EXPECT_FALSE(container->checkConnectionsRecursive());
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList({"Could not find matching signal 'a.b' for '" + childAt(container, 0)->name() + "'",
                           "Could not find matching signal 'a.b' for '" + childAt(container, 1)->name() + "'",
                           "Could not find matching signal 'gone' for '" + childAt(container, 2)->name() + "'"}));
    messages.clear();
    EXPECT_TRUE(childAt(container, 3)->checkConnectionsRecursive());
    EXPECT_TRUE(messages.texts().isEmpty());
}

struct AccessCase
{
    const char* signal;
    bool input;
    bool output;
};

class GuiItemAccess : public GuiItemTree, public ::testing::WithParamInterface<AccessCase>
{
};

// A signal that appears later binds the items that auto-connect to it as
// its access rights allow, and the items whose paths name it.
TEST_P(GuiItemAccess, MapBindsByAccess)
{
    const AccessCase& row = GetParam();
    const QString path = QString::fromLatin1(row.signal);
    PGuiItem_Test_Container top(nullptr);
    auto* automatic = new PGuiItem_Test_Display(nullptr);
    auto* named = new PGuiItem_Test_Display(nullptr);
    ASSERT_TRUE(top.insertChild(-1, automatic));
    ASSERT_TRUE(top.insertChild(-1, named));
    // Not wired to the project: nothing binds until the walk.
    automatic->setKavrioProperty("auto-connect", path);
    named->setKavrioProperty("data-in", path);
    named->setKavrioProperty("data-out", path);
    ASSERT_EQ(automatic->inPort()->getSignal(), nullptr);

    QString walked = path;
    top.mapRecursive(root.signal(path), walked);
    EXPECT_EQ(automatic->inPort()->getSignal() != nullptr, row.input);
    EXPECT_EQ(automatic->outPort()->getSignal() != nullptr, row.output);
    EXPECT_EQ(automatic->getNameIn(), row.input ? path : QString());
    EXPECT_EQ(automatic->getNameOut(), row.output ? path : QString());
    // Named paths bind as far as the ports take the signal.
    EXPECT_NE(named->inPort()->getSignal(), nullptr);
    EXPECT_NE(named->outPort()->getSignal(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rights, GuiItemAccess,
                         ::testing::Values(AccessCase{"none", false, false}, AccessCase{"ro", true, false},
                                           AccessCase{"wo", false, true}, AccessCase{"u16", true, true}));

TEST_F(GuiItemTree, AutoConnectFollowsChangedRights)
{
    Plugin_GuiItem_Widget* item = load(R"(<layout><testDisplay auto-connect="u16"/></layout>)");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->outPort()->getSignal(), nullptr);
    DataItem* signal = root.signal("u16");
    signal->setKavrioProperty("access", "read-only");
    QString path = "u16";
    panel->updateAutoConnectRecursive(signal, path);
    EXPECT_EQ(item->getNameOut(), "");
    EXPECT_EQ(item->outPort()->getSignal(), nullptr);
    EXPECT_EQ(item->getNameIn(), "u16");
    EXPECT_NE(item->inPort()->getSignal(), nullptr);

    signal->setKavrioProperty("access", "write-only");
    panel->updateAutoConnectRecursive(signal, path);
    EXPECT_EQ(item->getNameIn(), "");
    EXPECT_EQ(item->inPort()->getSignal(), nullptr);
    EXPECT_EQ(item->getNameOut(), "u16");
    EXPECT_NE(item->outPort()->getSignal(), nullptr);
}

TEST_F(GuiItemTree, StyleSheetsFindFilesInTheProjectFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Plugin_GuiItem_Widget* container = load(R"(<layout><testContainer>
        <testDisplay style-sheet="QLabel { background-image: url([:CWD:]/bg.png) }"/>
        <testDisplay/></testContainer></layout>)");
    ASSERT_NE(container, nullptr);
    QString path = folder.path();
    panel->updateBasePathRecursive(path, false);
    EXPECT_EQ(childAt(container, 1)->getBasePath(), path);
    childAt(container, 1)->setStyleSheet("QLabel { color: red }");
    panel->refreshStyle();
    EXPECT_EQ(childAt(container, 0)->styleSheet(), "QLabel { background-image: url(" + path + "/bg.png) }");
    // An item without a sheet of its own keeps what it has.
    EXPECT_EQ(childAt(container, 1)->styleSheet(), "QLabel { color: red }");
}

} // namespace
