// Editing the panel by drag and drop, in a workbench over a whole project:
// which drags an item takes, where a dropped item goes, what each kind of
// drop asks of the project root, and the drops that must change nothing
// (refused, cut short or garbled payloads, other programs' data). Offscreen
// a drag ends at once, so the drops are the events Qt delivers for one,
// carrying the payloads the real producers make.
#include "DropLanding.h"
#include "MoveClaim.h"
#include "MoveClaims.h"
#include "ScriptProject.h"

#include "BrowserTreeModel.h"
#include "DragWatch.h"
#include "ItemControls.h"
#include "SignalFixtures.h"
#include "SliderHandle.h"
#include "TreeRows.h"
#include "BrowserTreeModelItem.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDrag>
#include <QFile>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextEdit>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

const QByteArray panelProject = R"(
  <signals>
    <var name="motor" type="group"><var name="speed" type="uint16"/></var>
    <var name="ctrl" type="register" data-size="16">
      <var name="flag" type="bitfield" data-size="1" offset="0"/>
      <var name="mode" type="bitfield" data-size="8" offset="4" enum="true"><option data="1" value="run"/></var>
    </var>
  </signals>
  <layout>
    <testContainer id="column" layout="vertical">
      <label id="first" title="First"/>
      <lineEdit id="second" title="Speed"/>
      <testContainer id="inner" layout="horizontal"><label id="deep" title="Deep"/></testContainer>
    </testContainer>
    <testContainer id="row" layout="horizontal">
      <label id="left" title="Left"/><label id="right" title="Right"/>
    </testContainer>
    <testContainer id="free" layout="float">
      <label id="floating" title="Floating" pos-x="10" pos-y="10"/>
    </testContainer>
    <testContainer id="plots" layout="vertical">
      <graph id="trend"><channel id="speedLine" title="Speed" data-in="motor.speed"/></graph>
      <graph id="other"/>
    </testContainer>
  </layout>
  <config/>)";

// Controls that fill their items.
const QByteArray facesProject = R"(
  <signals>
    <var name="go" type="uint8"/>
    <var name="level" type="uint16"/>
    <var name="on" type="bit"/>
    <var name="number" type="uint16"/>
    <var name="mode" type="uint8" enum="true"><option data="1" value="run"/><option data="2" value="stop"/></var>
    <var name="log" type="char"/>
  </signals>
  <layout>
    <testContainer id="faces" layout="vertical">
      <pushButton id="button" title="Go" checkable="true" data-in="go" data-out="go"/>
      <slider id="slider" title="Level" data-in="level" data-out="level"/>
      <checkBox id="check" title="On" data-in="on" data-out="on"/>
      <lineEdit id="text" title="Text" data-in="number" data-out="number"/>
      <comboBox id="combo" title="Mode" data-in="mode" data-out="mode"/>
      <plainTextEdit id="plain" title="Plain" data-in="log" data-out="log"/>
      <textEdit id="rich" title="Rich" data-in="log" data-out="log"/>
      <textBrowser id="browser"/>
      <tree id="tree"/>
    </testContainer>
  </layout>
  <config/>)";

const QString initFormat = QStringLiteral("application/kavrio-init");
const QString instanceFormat = QStringLiteral("application/kavrio-instance");
const QString signalFormat = QStringLiteral("application/kavrio-signal");

// The centre of the slider's handle, in the slider's coordinates.
QPoint handleCentre(const QSlider* slider)
{
    return sliderHandleRect(slider).center();
}

// The centre of the part of the check box that takes clicks.
QPoint checkCentre(const QCheckBox* check)
{
    QStyleOptionButton option;
    option.initFrom(check);
    return check->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, check).center();
}

// The GUI item tree below the item, as "id(kind)" in tree order.
QStringList treeOf(const AbstractTreeItem* item)
{
    QStringList items;
    for (int index = 0; index < item->getTreeItemChildCount(); ++index) {
        auto* child = dynamic_cast<Plugin_GuiItem_Widget*>(item->getTreeItemChildAt(index));
        items << QStringLiteral("%1(%2)").arg(child->objectName(), child->getObjectType());
        for (const QString& below : treeOf(child))
            items << QStringLiteral("  ") + below;
    }
    return items;
}

// The editor's own drag payload of its selection, as a drag out of it
// carries it.
class TextEditor : public QPlainTextEdit
{
public:
    using QPlainTextEdit::createMimeDataFromSelection;
};

struct Drop
{
    bool entered = false;
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

class PanelDrop : public ScriptProject
{
public:
    void SetUp() override
    {
        ScriptProject::SetUp();
        window.resize(1600, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitLimitMs));
        ASSERT_TRUE(open(panelProject)) << messages.texts().join('\n').toStdString();
        ASSERT_NE(root()->layout, nullptr);
        ASSERT_NE(root()->model, nullptr);
        tester = std::make_unique<QAbstractItemModelTester>(root()->model,
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        root()->setEditMode(true);
        settle();
    }

    void TearDown() override
    {
        tester.reset();
        ScriptProject::TearDown();
    }

    // Lays the panel out after a change, so that points find their widgets.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    Plugin_GuiItem_Widget* panel() const { return root()->layout; }

    // The tool box's payload: a template's text as one variant.
    static std::unique_ptr<QMimeData> initData(const QString& text)
    {
        QByteArray payload;
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << QVariant(text);
        auto data = std::make_unique<QMimeData>();
        data->setData(initFormat, payload);
        return data;
    }

    // The tool box's payload of a kind of the panel's templates.
    std::unique_ptr<QMimeData> templateData(const QString& kind) const
    {
        QString text;
        for (AbstractTreeItem* templateItem : root()->layout->getTemplates())
            if (templateItem->getObjectType() == kind)
                text = templateItem->exportToText(Version(QStringLiteral("2.38")));
        EXPECT_FALSE(text.isEmpty()) << kind.toStdString();
        return initData(text);
    }

    // The browser model's payload of a signal.
    std::unique_ptr<QMimeData> signalData(const char* path) const
    {
        const QModelIndex index = root()->model->findIndex(signal(path), true);
        EXPECT_TRUE(index.isValid()) << path;
        return std::unique_ptr<QMimeData>(root()->model->mimeData({index}));
    }

    static std::unique_ptr<QMimeData> instanceData(Plugin_GuiItem_Widget* item)
    {
        return Plugin_GuiItem_Widget::createDragData(item, QPoint());
    }

    // An item's payload as another program sends it: its text, then the
    // offset.
    static std::unique_ptr<QMimeData> instanceData(const QString& text)
    {
        QByteArray payload;
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << text << QPoint();
        auto data = std::make_unique<QMimeData>();
        data->setData(instanceFormat, payload);
        return data;
    }

    // Where the widget's centre lies in the item's coordinates.
    static QPoint centreOf(const QWidget* widget, const QWidget* in)
    {
        return widget->mapTo(in, widget->rect().center());
    }

    // Drags the data to the point (the item's coordinates) and drops it, as
    // Qt delivers a drag: enter and move at the widget under the point,
    // passed up to the nearest widget that takes it, then the drop there.
    Drop dropAt(QWidget* item, QPoint point, const QMimeData* data, Qt::MouseButtons buttons = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::DropActions actions = Qt::MoveAction)
    {
        QWidget* receiver = item;
        QPoint local = point;
        if (QWidget* child = item->childAt(point)) {
            receiver = child;
            local = child->mapFrom(item, point);
        }
        Drop outcome;
        QDragEnterEvent enter(local, actions, data, buttons, modifiers);
        QApplication::sendEvent(receiver, &enter);
        if (!enter.isAccepted())
            return outcome;
        QDragMoveEvent move(local, actions, data, buttons, modifiers);
        QApplication::sendEvent(receiver, &move);
        outcome.entered = move.isAccepted();
        if (!outcome.entered) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(receiver, &leave);
            return outcome;
        }
        QDropEvent drop(local, actions, data, dropReportsNoButton ? Qt::NoButton : buttons, modifiers);
        QApplication::sendEvent(receiver, &drop);
        outcome.accepted = drop.isAccepted();
        outcome.action = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        if (settleAfterDrop)
            settle();
        return outcome;
    }

    QList<AbstractTreeItem*> rows() const
    {
        QList<AbstractTreeItem*> all;
        collectRows(root()->model, QModelIndex(), all);
        return all;
    }

    // The browser's rows are the project tree: none missing, none left over.
    void expectRowsFollowTheTree() const
    {
        QList<AbstractTreeItem*> items;
        collectTree(root(), items);
        EXPECT_EQ(rows(), items);
    }

    Plugin_GuiItem_Widget* childOf(const char* container, int index) const
    {
        return dynamic_cast<Plugin_GuiItem_Widget*>(item(container)->getTreeItemChildAt(index));
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
    // Whether a drop is followed by a pass of the event loop.
    bool settleAfterDrop = true;
    // As on X11: the drop comes with the button's release and reports no
    // button held; only the drag's enter and move events report them.
    bool dropReportsNoButton = false;
};

// --- Which drags an item takes ------------------------------------------------------

// Format, buttons, source and target, each against what the receiver takes.
TEST_F(PanelDrop, FilterDropByFormatButtonsSourceAndTarget)
{
    const auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("typed"));
    const auto files = std::make_unique<QMimeData>();
    files->setUrls({QUrl::fromLocalFile(path("project.Kavrio"))});
    const std::unique_ptr<QMimeData> unknownKind = initData(QStringLiteral("<noSuchKind/>"));
    // An item of which only a part can be made here: a channel has no place
    // in a container.
    const std::unique_ptr<QMimeData> partly = instanceData(QStringLiteral(
        R"(<testContainer id="half" layout="vertical"><label id="kept"/><channel id="stray"/></testContainer>)"));
    const std::unique_ptr<QMimeData> labelItem = instanceData(item("first"));
    const std::unique_ptr<QMimeData> columnItem = instanceData(item("column"));
    const std::unique_ptr<QMimeData> innerItem = instanceData(item("inner"));
    const std::unique_ptr<QMimeData> channelItem = instanceData(item("speedLine"));
    const std::unique_ptr<QMimeData> labelKind = templateData("label");
    const std::unique_ptr<QMimeData> channelKind = templateData("channel");
    const std::unique_ptr<QMimeData> containerKind = templateData("testContainer");
    const std::unique_ptr<QMimeData> graphKind = templateData("graph");
    const std::unique_ptr<QMimeData> speed = signalData("motor.speed");

    const Qt::MouseButtons left = Qt::LeftButton;
    const Qt::MouseButtons right = Qt::RightButton;
    const struct
    {
        const char* what;
        const char* receiver;
        const QMimeData* data;
        Qt::MouseButtons buttons;
        const char* source;
        const char* target;
        bool taken;
    } cases[] = {
        {"an item into a container", "column", labelItem.get(), left, "first", "second", true},
        {"an item onto a plain item", "first", labelItem.get(), left, nullptr, "first", false},
        {"an item right-dropped on a plain item", "first", labelItem.get(), right, nullptr, "first", false},
        {"a kind into a container", "column", labelKind.get(), left, nullptr, "column", true},
        {"a kind right-dropped on a container", "column", labelKind.get(), right, nullptr, "second", true},
        {"a kind onto a plain item", "second", labelKind.get(), right, nullptr, "second", false},
        {"a kind right-dropped on a filled container it can not hold", "column", labelKind.get(), right, nullptr,
         "inner", false},
        {"a container kind right-dropped on a filled container", "column", containerKind.get(), right, nullptr,
         "inner", true},
        {"a kind right-dropped on a graph with a channel", "plots", labelKind.get(), right, nullptr, "trend", false},
        {"a graph kind right-dropped on a graph with a channel", "plots", graphKind.get(), right, nullptr, "trend",
         true},
        {"a kind right-dropped where its place takes no such kind", "other", channelKind.get(), right, nullptr,
         "other", false},
        {"a kind right-dropped on no item", "column", labelKind.get(), right, nullptr, nullptr, false},
        {"a kind no plug-in offers", "column", unknownKind.get(), left, nullptr, "column", false},
        {"a channel kind into a container", "column", channelKind.get(), left, nullptr, "column", false},
        {"a channel kind into a graph", "other", channelKind.get(), left, nullptr, "other", true},
        {"a channel into another graph", "other", channelItem.get(), left, "speedLine", "other", true},
        {"a signal into a container", "column", speed.get(), left, nullptr, "first", true},
        {"a signal onto a plain item", "second", speed.get(), left, nullptr, "second", false},
        {"a signal right-dropped on a plain item", "second", speed.get(), right, nullptr, "second", true},
        {"text from an editor", "column", text.get(), left, nullptr, "column", false},
        {"files", "column", files.get(), left, nullptr, "column", false},
        {"the item onto itself", "column", columnItem.get(), left, "column", "first", false},
        {"an item onto its own place", "column", labelItem.get(), left, "first", "first", false},
        {"a container into its own subtree", "inner", columnItem.get(), left, "column", "deep", false},
        {"a container into its own child", "inner", innerItem.get(), left, "inner", "inner", false},
        // Its container would put it right after itself: it stays as it is.
        {"an item onto its own child", "column", innerItem.get(), left, "inner", "deep", false},
        {"an item into a container beside it", "column", innerItem.get(), left, "inner", "second", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        Plugin_GuiItem_Widget* receiver = item(row.receiver);
        ASSERT_NE(receiver, nullptr);
        EXPECT_EQ(receiver->filterDrop(row.data, row.buttons, row.source ? item(row.source) : nullptr,
                                       row.target ? item(row.target) : nullptr),
                  row.taken);
    }

    // Outside edit mode, and on an item that takes no drops, nothing.
    root()->setEditMode(false);
    EXPECT_FALSE(item("column")->filterDrop(labelKind.get(), left, nullptr, item("column")));
    EXPECT_FALSE(item("second")->filterDrop(speed.get(), right, nullptr, item("second")));
    root()->setEditMode(true);
    item("column")->setAcceptDrops(false);
    EXPECT_FALSE(item("column")->filterDrop(labelKind.get(), left, nullptr, item("column")));
    item("column")->setAcceptDrops(true);
    EXPECT_FALSE(item("column")->filterDrop(nullptr, left, nullptr, item("column")));
}

// --- Where a dropped item goes ---------------------------------------------------------

TEST_F(PanelDrop, InsertPositionInVerticalHorizontalAndFloatingContainers)
{
    Plugin_GuiItem_Widget* column = item("column");
    Plugin_GuiItem_Widget* row = item("row");
    Plugin_GuiItem_Widget* free = item("free");
    // Floating children take no room in the layout: the container gets room
    // enough to show its child.
    free->setMinimumHeight(80);
    settle();
    // Points on a container's own background: in the spacing after a child
    // and in the frame's margin before the first one.
    const QRect firstBox = item("first")->geometry();
    const QRect leftBox = item("left")->geometry();
    const QWidget* columnFrame = column->getContainer();
    const QWidget* rowFrame = row->getContainer();
    const QPoint afterFirst = columnFrame->mapTo(column, QPoint(firstBox.center().x(), firstBox.bottom() + 1));
    const QPoint aboveFirst = columnFrame->mapTo(column, QPoint(firstBox.center().x(), firstBox.top() - 1));
    const QPoint afterLeft = rowFrame->mapTo(row, QPoint(leftBox.right() + 1, leftBox.center().y()));
    const QPoint beforeLeft = rowFrame->mapTo(row, QPoint(leftBox.left() - 1, leftBox.center().y()));
    Plugin_GuiItem_Widget* first = item("first");

    const struct
    {
        const char* what;
        Plugin_GuiItem_Widget* container;
        QPoint point;
        Plugin_GuiItem_Widget* expected;
        int index;
    } cases[] = {
        {"vertical: over a child", column, centreOf(item("second"), column), column, 2},
        {"vertical: over a grandchild", column, centreOf(item("deep"), column), column, 3},
        {"vertical: between two children", column, afterFirst, column, 1},
        {"vertical: above all children", column, aboveFirst, column, 0},
        {"vertical: in the last 4 pixels", column, QPoint(column->width() / 2, column->height() - 2), panel(), 1},
        {"horizontal: over a child", row, centreOf(item("right"), row), row, 2},
        {"horizontal: between two children", row, afterLeft, row, 1},
        {"horizontal: before all children", row, beforeLeft, row, 0},
        {"horizontal: in the last 4 pixels", row, QPoint(row->width() - 2, row->height() / 2), panel(), 2},
        {"floating: over a child", free, centreOf(item("floating"), free), free, -1},
        {"floating: on its background", free, QPoint(free->width() - 2, free->height() - 2), free, -1},
        {"panel root: in the last 4 pixels", panel(), QPoint(panel()->width() / 2, panel()->height() - 2), panel(),
         -1},
        {"the corner", column, QPoint(0, 0), column, -1},
        {"an item without children", first, centreOf(first, first), first, -1},
    };
    for (const auto& place : cases) {
        SCOPED_TRACE(place.what);
        int index = 99;
        EXPECT_EQ(place.container->getInsertPosition(place.point, &index), place.expected);
        EXPECT_EQ(index, place.index);
    }
    EXPECT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(item("second")->getInputWidget()), item("second"));
    EXPECT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(nullptr), nullptr);
    EXPECT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(&window), nullptr);
    EXPECT_EQ(item("deep")->getParentGuiElement(), item("inner"));
    EXPECT_EQ(panel()->getParentGuiElement(), nullptr);
}

// --- What each drop asks for -------------------------------------------------------------

// A kind from the tool box lands where it is dropped; an item of the panel
// is moved (the drop accepts the move, its source then removes it) or, with
// Ctrl, copied.
TEST_F(PanelDrop, KindsAndItemsLandWhereDropped)
{
    Plugin_GuiItem_Widget* column = item("column");
    const std::unique_ptr<QMimeData> checkBoxKind = templateData("checkBox");
    Drop outcome = dropAt(column, centreOf(item("first"), column), checkBoxKind.get());
    EXPECT_TRUE(outcome.accepted);
    ASSERT_EQ(column->getTreeItemChildCount(), 4);
    EXPECT_EQ(childOf("column", 1)->getObjectType(), "checkBox");

    item("right")->setKavrioProperty("title", "Moved");
    const std::unique_ptr<QMimeData> moved = instanceData(item("right"));
    outcome = dropAt(column, centreOf(item("second"), column), moved.get());
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.action, Qt::MoveAction);
    ASSERT_EQ(column->getTreeItemChildCount(), 5);
    EXPECT_EQ(childOf("column", 3)->objectName(), "right");
    EXPECT_EQ(childOf("column", 3)->title(), "Moved");

    const std::unique_ptr<QMimeData> copied = instanceData(item("inner"));
    outcome = dropAt(item("row"), centreOf(item("left"), item("row")), copied.get(), Qt::LeftButton,
                     Qt::ControlModifier, Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.action, Qt::CopyAction);
    EXPECT_EQ(treeOf(item("row")),
              QStringList({"left(label)", "inner(testContainer)", "  deep(label)", "right(label)"}));
}

// The program an item is dragged from, answering claims on it from a
// thread of its own, as that program answers them from its event loop while
// this one waits.
class ClaimSource
{
public:
    explicit ClaimSource(const QString& busy)
    {
        thread.start();
        anchor->moveToThread(&thread);
        run([this, busy] {
            MoveClaims::Items items;
            items.name = [](const QObject* item) { return item->objectName(); };
            items.busy = [busy](const QObject*) { return busy; };
            items.state = [](const QObject*) { return QByteArray("same"); };
            items.within = [](const QObject* outer, const QObject* inner) { return outer == inner; };
            items.remove = [this](QObject* item) {
                removed = true;
                delete item;
            };
            claims = new MoveClaims(items);
            claims->listen();
            original = new QObject;
            id = claims->open(original);
        });
    }
    ~ClaimSource()
    {
        run([this] {
            delete claims;
            delete original.data();
        });
        anchor->deleteLater();
        thread.quit();
        thread.wait();
    }
    // The drag of the original ends over another program, as a move.
    void dragEnds()
    {
        run([this] {
            MoveClaims::DragEnd end;
            end.released = true;
            end.askedForMove = true;
            end.qtAction = Qt::MoveAction;
            claims->dragEnded(id, end);
        });
    }
    QByteArray ticket()
    {
        QByteArray bytes;
        run([this, &bytes] { bytes = MoveClaim::ticketBytes({id, claims->serverName()}); });
        return bytes;
    }
    bool beingTaken()
    {
        bool taken = false;
        run([this, &taken] { taken = claims->beingTaken(original) != nullptr; });
        return taken;
    }
    std::atomic<bool> removed{false};

private:
    void run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(anchor, work, Qt::BlockingQueuedConnection);
    }
    QThread thread;
    QObject* anchor = new QObject;
    MoveClaims* claims = nullptr;
    QPointer<QObject> original;
    QByteArray id;
};

// Another program's item dropped here as a move is claimed before it is
// added: "yours" moves it, and the original leaves there once it stands
// here; any other answer, or none in time, adds a copy with one line, and
// the original stays.
TEST_F(PanelDrop, MoveFromAnotherProgramIsClaimedBeforeTheItemIsAdded)
{
    const struct
    {
        const char* name;
        QString busy;
        bool dragEnded;
        bool moved;
        QString line;
    } rows[] = {
        {"yours", QString(), true, true, QString()},
        {"busy", QStringLiteral("Label 'x' was not moved: it is logging"), true, false,
         QStringLiteral("Label 'Carried' was added as a copy: the program it came from kept it (Label 'x' was not "
                        "moved: it is logging)")},
        {"silent", QString(), false, false,
         QStringLiteral("Label 'Carried' was added as a copy: the program it came from did not answer its claim in "
                        "time")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MoveClaim::setWaitMilliseconds(row.dragEnded ? MoveClaim::defaultWaitMs : 300);
        ClaimSource source(row.busy);
        if (row.dragEnded)
            source.dragEnds();
        const QString id = QStringLiteral("carried_%1").arg(QLatin1String(row.name));
        std::unique_ptr<QMimeData> data =
            instanceData(QStringLiteral(R"(<label id="%1" title="Carried"/>)").arg(id));
        data->setData(QStringLiteral("application/kavrio-claim"), source.ticket());
        Plugin_GuiItem_Widget* column = item("column");
        messages.clear();
        // Offered as a move only: an event made here proposes a copy
        // wherever a copy is possible too.
        const Drop outcome = dropAt(column, centreOf(item("second"), column), data.get());
        EXPECT_TRUE(outcome.accepted);
        EXPECT_NE(item(qPrintable(id)), nullptr);
        QStringList lines = messages.texts(QtWarningMsg);
        lines.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        EXPECT_EQ(lines.join('\n'), row.line);
        // The taker's last word comes to the other program after the drop.
        if (row.moved)
            EXPECT_TRUE(waitUntil([&source] { return source.removed.load(); }));
        else
            EXPECT_TRUE(waitUntil([&source] { return !source.beingTaken(); }));
        if (!row.dragEnded)
            source.dragEnds();
        EXPECT_EQ(source.removed.load(), row.moved);
        MoveClaim::setWaitMilliseconds(MoveClaim::defaultWaitMs);
    }
}

// A channel dragged out of its graph lands in another graph; the drop takes
// the move, so that the drag then removes the original.
TEST_F(PanelDrop, ChannelDraggedOutOfItsGraphLandsInAnother)
{
    Plugin_GuiItem_Widget* other = item("other");
    item("speedLine")->setKavrioProperty("title", "Line");
    const std::unique_ptr<QMimeData> channel = instanceData(item("speedLine"));
    const Drop outcome = dropAt(other, centreOf(other, other), channel.get());
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.action, Qt::MoveAction);
    EXPECT_EQ(treeOf(other), QStringList({"speedLine(channel)"}));
    EXPECT_EQ(childOf("other", 0)->getKavrioProperty("title").toString(), "Line");
    EXPECT_EQ(childOf("other", 0)->getNameIn(), "motor.speed");
}

// A channel kind dropped on a channel's legend entry goes after that
// channel, as a kind dropped on any other item goes after it.
TEST_F(PanelDrop, ChannelKindDroppedOnALegendEntryGoesAfterIt)
{
    Plugin_GuiItem_Widget* trend = item("trend");
    Plugin_GuiItem_Widget* speedLine = item("speedLine");
    const std::unique_ptr<QMimeData> channelKind = templateData("channel");
    // The middle of the channel's legend entry, as the graph last painted it.
    auto entryOf = [trend](Plugin_GuiItem_Widget* channel) {
        trend->repaint();
        QRect entry;
        for (int y = 0; y < trend->height(); y += 2) {
            for (int x = 0; x < trend->width(); x += 2) {
                if (trend->childWidgetAt(QPoint(x, y)) == channel)
                    entry |= QRect(x, y, 1, 1);
            }
        }
        return entry.center();
    };
    auto channels = [trend] {
        QList<AbstractTreeItem*> children;
        for (int index = 0; index < trend->getTreeItemChildCount(); ++index)
            children << trend->getTreeItemChildAt(index);
        return children;
    };

    EXPECT_TRUE(dropAt(trend, entryOf(speedLine), channelKind.get()).accepted);
    const QList<AbstractTreeItem*> once = channels();
    ASSERT_EQ(once.size(), 2);
    EXPECT_EQ(once.at(0), speedLine);
    AbstractTreeItem* added = once.at(1);

    // On the first entry again: between the two; on the last: at the end.
    EXPECT_TRUE(dropAt(trend, entryOf(speedLine), channelKind.get()).accepted);
    const QList<AbstractTreeItem*> twice = channels();
    ASSERT_EQ(twice.size(), 3);
    EXPECT_EQ(twice.at(0), speedLine);
    EXPECT_EQ(twice.at(2), added);
    EXPECT_TRUE(dropAt(trend, entryOf(dynamic_cast<Plugin_GuiItem_Widget*>(added)), channelKind.get()).accepted);
    const QList<AbstractTreeItem*> thrice = channels();
    ASSERT_EQ(thrice.size(), 4);
    EXPECT_EQ(thrice.mid(0, 3), twice);
    expectRowsFollowTheTree();
}

// A signal dropped with the left button becomes a new item bound to it: a
// check box for a single bit, a combo box for an enumeration, else a line
// edit, bound as the modifiers say. Auto-connect binds both ways here, as
// the signals are read-write.
TEST_F(PanelDrop, LeftButtonSignalCreatesABoundItem)
{
    const struct
    {
        const char* signal;
        Qt::KeyboardModifiers modifiers;
        const char* kind;
        const char* autoConnect;
        const char* dataIn;
        const char* dataOut;
    } cases[] = {
        {"ctrl.flag", Qt::NoModifier, "checkBox", "ctrl.flag", "ctrl.flag", "ctrl.flag"},
        {"ctrl.mode", Qt::ShiftModifier, "comboBox", "", "ctrl.mode", ""},
        {"motor.speed", Qt::AltModifier, "lineEdit", "", "", "motor.speed"},
        {"motor.speed", Qt::ControlModifier, "lineEdit", "", "motor.speed", "motor.speed"},
        {"ctrl.flag", Qt::ShiftModifier | Qt::ControlModifier, "checkBox", "ctrl.flag", "ctrl.flag", "ctrl.flag"},
    };
    Plugin_GuiItem_Widget* column = item("column");
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.signal) + " " + std::to_string(int(row.modifiers)));
        const std::unique_ptr<QMimeData> data = signalData(row.signal);
        const Drop outcome =
            dropAt(column, centreOf(item("first"), column), data.get(), Qt::LeftButton, row.modifiers);
        EXPECT_TRUE(outcome.accepted);
        ASSERT_EQ(column->getTreeItemChildCount(), 4);
        Plugin_GuiItem_Widget* made = childOf("column", 1);
        EXPECT_EQ(made->getObjectType(), row.kind);
        EXPECT_EQ(made->getKavrioProperty("auto-connect").toString(), row.autoConnect);
        EXPECT_EQ(made->getNameIn(), row.dataIn);
        EXPECT_EQ(made->getNameOut(), row.dataOut);
        root()->onRemoveMe(made);
        settle();
    }
}

// A container that takes no such item (a graph takes channels only) hands
// the new item up to its parent, right after itself.
TEST_F(PanelDrop, SignalDropWalksUpWhenTheContainerRefuses)
{
    Plugin_GuiItem_Widget* trend = item("trend");
    const std::unique_ptr<QMimeData> data = signalData("motor.speed");
    const Drop outcome = dropAt(trend, QPoint(trend->width() / 3, trend->height() / 2), data.get());
    EXPECT_TRUE(outcome.accepted);
    ASSERT_EQ(item("plots")->getTreeItemChildCount(), 3);
    EXPECT_EQ(childOf("plots", 1)->getObjectType(), "lineEdit");
    EXPECT_EQ(childOf("plots", 1)->getKavrioProperty("auto-connect").toString(), "motor.speed");
    EXPECT_EQ(trend->getTreeItemChildCount(), 1);
}

// A signal dropped with the right button binds the item it falls on, as the
// modifiers say; with any other combination through auto-connect.
TEST_F(PanelDrop, RightButtonSignalBindsTheItemByModifiers)
{
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        const char* autoConnect;
        const char* dataIn;
        const char* dataOut;
    } cases[] = {
        {Qt::ShiftModifier, "", "motor.speed", ""},
        {Qt::AltModifier, "", "", "motor.speed"},
        {Qt::ControlModifier, "", "motor.speed", "motor.speed"},
        {Qt::ShiftModifier | Qt::ControlModifier, "motor.speed", "motor.speed", "motor.speed"},
        {Qt::NoModifier, "motor.speed", "motor.speed", "motor.speed"},
    };
    Plugin_GuiItem_Widget* second = item("second");
    const std::unique_ptr<QMimeData> data = signalData("motor.speed");
    for (const auto& row : cases) {
        SCOPED_TRACE(int(row.modifiers));
        second->setKavrioProperty("auto-connect", "");
        second->setKavrioProperty("data-in", "ctrl.flag");
        second->setKavrioProperty("data-out", "ctrl.mode");
        const Drop outcome = dropAt(second, centreOf(second->getInputWidget(), second), data.get(),
                                    Qt::RightButton, row.modifiers, Qt::CopyAction);
        EXPECT_TRUE(outcome.accepted);
        EXPECT_EQ(second->getKavrioProperty("auto-connect").toString(), row.autoConnect);
        EXPECT_EQ(second->getNameIn(), row.dataIn);
        EXPECT_EQ(second->getNameOut(), row.dataOut);
        EXPECT_EQ(item("column")->getTreeItemChildCount(), 3);
    }
}

// A drop that reports no button held is made with the buttons its drag was
// last seen with on the receiving item: a right-button signal still binds
// the item under the pointer, a left-button one still adds an item, a
// right-button kind still replaces the item under the pointer.
TEST_F(PanelDrop, DropWithoutButtonsTakesThoseItsDragWasSeenWith)
{
    dropReportsNoButton = true;
    Plugin_GuiItem_Widget* column = item("column");
    const std::unique_ptr<QMimeData> speed = signalData("motor.speed");
    const std::unique_ptr<QMimeData> labelKind = templateData("label");
    const struct
    {
        const char* what;
        const QMimeData* data;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        const char* secondKind;
        const char* autoConnect;
        const char* dataIn;
        int children;
    } cases[] = {
        {"a right-button signal", speed.get(), Qt::RightButton, Qt::NoModifier, "lineEdit", "motor.speed",
         "motor.speed", 3},
        {"a right-button signal with Shift", speed.get(), Qt::RightButton, Qt::ShiftModifier, "lineEdit", "",
         "motor.speed", 3},
        {"a left-button signal", speed.get(), Qt::LeftButton, Qt::NoModifier, "lineEdit", "", "", 4},
        {"a right-button kind", labelKind.get(), Qt::RightButton, Qt::NoModifier, "label", "", "", 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        for (const char* key : {"auto-connect", "data-in", "data-out"})
            item("second")->setKavrioProperty(key, "");
        const Drop outcome = dropAt(column, centreOf(item("second"), column), row.data, row.buttons, row.modifiers,
                                    Qt::CopyAction);
        EXPECT_TRUE(outcome.accepted);
        runPostedEvents();
        EXPECT_EQ(column->getTreeItemChildCount(), row.children);
        ASSERT_NE(item("second"), nullptr);
        EXPECT_EQ(item("second")->getObjectType(), row.secondKind);
        EXPECT_EQ(item("second")->getKavrioProperty("auto-connect").toString(), row.autoConnect);
        EXPECT_EQ(item("second")->getNameIn(), row.dataIn);
        while (column->getTreeItemChildCount() > 3)
            root()->onRemoveMe(childOf("column", 2));
        settle();
    }
}

// --- Swaps ---------------------------------------------------------------------------------

// A kind right-dropped on an item replaces it: same place, same property
// values, and the browser's rows follow without a row left behind.
TEST_F(PanelDrop, SwapKeepsPlaceAndPropertiesAndLeavesNoDanglingRow)
{
    QPointer<Plugin_GuiItem_Widget> old = item("second");
    old->setKavrioProperty("data-in", "motor.speed");
    const std::unique_ptr<QMimeData> labelKind = templateData("label");
    const Drop outcome =
        dropAt(item("column"), centreOf(old, item("column")), labelKind.get(), Qt::RightButton, Qt::NoModifier,
               Qt::CopyAction);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(treeOf(item("column")),
              QStringList({"first(label)", "second(label)", "inner(testContainer)", "  deep(label)"}));
    EXPECT_EQ(item("second")->title(), "Speed");
    EXPECT_EQ(item("second")->getNameIn(), "motor.speed");
    expectRowsFollowTheTree();
}

// A kind that takes another kind's place keeps its own defaults and takes
// only what was set on the old item: a slider in the place of a logger or
// of an empty group box keeps its horizontal handle (both lay out their
// children top to bottom), and saves no layout; it takes the title.
TEST_F(PanelDrop, ReplaceGivesTheNewKindItsOwnDefaults)
{
    ASSERT_TRUE(open(R"(
      <layout>
        <testContainer id="column" layout="vertical">
          <logger id="log" title="Log"/>
          <group id="box" title="Box"/>
        </testContainer>
      </layout>
      <config/>)"))
        << messages.texts().join('\n').toStdString();
    root()->setEditMode(true);
    settle();
    const std::unique_ptr<QMimeData> slider = templateData("slider");
    const struct
    {
        const char* id;
        const char* title;
        const char* layout;
    } cases[] = {{"log", "Log", "horizontal"}, {"box", "Box", "horizontal"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.id);
        Plugin_GuiItem_Widget* column = item("column");
        const Drop outcome =
            dropAt(column, centreOf(item(row.id), column), slider.get(), Qt::RightButton, Qt::NoModifier,
                   Qt::CopyAction);
        runPostedEvents();
        settle();
        EXPECT_TRUE(outcome.accepted);
        Plugin_GuiItem_Widget* made = item(row.id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getObjectType(), "slider");
        EXPECT_EQ(made->title(), row.title);
        EXPECT_EQ(made->getKavrioProperty("layout").toString(), row.layout);
        auto* handle = made->findChild<QSlider*>();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->orientation(), Qt::Horizontal);
    }
    ASSERT_TRUE(map->save());
    QFile saved(path(QStringLiteral("project.Kavrio")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("layout=\"vertical\""))) << text.toStdString();
}

// Right-dropped on a container's own background, the kind replaces the
// container whose drop handler runs: that happens after the handler, and
// what the container holds moves into the new one. A kind that can not
// hold it shows as refused over the container and replaces nothing.
TEST_F(PanelDrop, SwapOfTheReceivingContainerWaitsForItsHandler)
{
    QPointer<Plugin_GuiItem_Widget> column = item("column");
    column->setKavrioProperty("title", "Column");
    QWidget* frame = column->getContainer();
    const QRect firstBox = item("first")->geometry();
    const QPoint background = frame->mapTo(column, QPoint(firstBox.center().x(), firstBox.bottom() + 1));
    ASSERT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(column->childWidgetAt(background)), column);
    const QStringList held = treeOf(column);
    ASSERT_EQ(held.size(), 4);

    const std::unique_ptr<QMimeData> labelKind = templateData("label");
    const Drop refused = dropAt(column, background, labelKind.get(), Qt::RightButton, Qt::NoModifier, Qt::CopyAction);
    EXPECT_FALSE(refused.entered);
    runPostedEvents();
    ASSERT_FALSE(column.isNull());
    EXPECT_EQ(treeOf(column), held);

    const std::unique_ptr<QMimeData> containerKind = templateData("testContainer");
    settleAfterDrop = false;
    const Drop outcome =
        dropAt(column, background, containerKind.get(), Qt::RightButton, Qt::NoModifier, Qt::CopyAction);
    EXPECT_TRUE(outcome.accepted);
    ASSERT_FALSE(column.isNull());
    EXPECT_EQ(panel()->indexOfTreeItemChild(column), 0);

    runPostedEvents();
    EXPECT_TRUE(column.isNull());
    auto* swapped = dynamic_cast<Plugin_GuiItem_Widget*>(panel()->getTreeItemChildAt(0));
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(swapped->getObjectType(), "testContainer");
    EXPECT_EQ(swapped->objectName(), "column");
    EXPECT_EQ(swapped->title(), "Column");
    EXPECT_EQ(treeOf(swapped), held);
    expectRowsFollowTheTree();
}

// A kind that can not hold what the item under the pointer holds: the drag
// shows as refused over it, on the item and on its containers, and ends
// with no drop; what is under the pointer at the release tells why the
// item was not replaced, and only there.
TEST_F(PanelDrop, RefusedReplaceShowsAsRefusedAndTellsWhyAtTheRelease)
{
    Plugin_GuiItem_Widget* column = item("column");
    QPointer<Plugin_GuiItem_Widget> inner = item("inner");
    const QPoint onInner = inner->mapTo(column, QPoint(1, 1));
    ASSERT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(column->childWidgetAt(onInner)), inner);
    const QStringList tree = treeOf(panel());
    const std::unique_ptr<QMimeData> labelKind = templateData("label");
    const std::unique_ptr<QMimeData> containerKind = templateData("testContainer");

    const Drop outcome = dropAt(column, onInner, labelKind.get(), Qt::RightButton, Qt::NoModifier, Qt::CopyAction);
    EXPECT_FALSE(outcome.entered);
    EXPECT_FALSE(outcome.accepted);
    runPostedEvents();
    ASSERT_FALSE(inner.isNull());
    EXPECT_EQ(treeOf(panel()), tree);
    expectRowsFollowTheTree();

    const QPoint released = column->mapToGlobal(onInner);
    EXPECT_EQ(DropLanding::refusedKindAt(labelKind.get(), Qt::RightButton, released),
              "Test Container 'inner' was not replaced by Label: it holds 1 item and Label can not hold them");
    // Not where the kind takes the place, or with the left button (an
    // addition), or over an item that holds nothing.
    EXPECT_EQ(DropLanding::refusedKindAt(containerKind.get(), Qt::RightButton, released), QString());
    EXPECT_EQ(DropLanding::refusedKindAt(labelKind.get(), Qt::LeftButton, released), QString());
    EXPECT_EQ(DropLanding::refusedKindAt(labelKind.get(), Qt::RightButton, item("first")->mapToGlobal(QPoint(2, 2))),
              QString());
    // A kind that takes fewer kinds than the panel's (a mux-demux holds
    // messages only) is refused over a filled container, and says so.
    const std::unique_ptr<QMimeData> muxKind = templateData("muxDemux");
    EXPECT_FALSE(dropAt(column, onInner, muxKind.get(), Qt::RightButton, Qt::NoModifier, Qt::CopyAction).entered);
    EXPECT_EQ(DropLanding::refusedKindAt(muxKind.get(), Qt::RightButton, released),
              "Test Container 'inner' was not replaced by Mux-Demux: it holds 1 item and Mux-Demux can not hold them");
    // A kind that can not stand where the item stands.
    const std::unique_ptr<QMimeData> pageKind = templateData("tabPage");
    const QPoint onFirst = item("first")->mapTo(column, QPoint(8, item("first")->height() / 2));
    EXPECT_FALSE(dropAt(column, onFirst, pageKind.get(), Qt::RightButton, Qt::NoModifier, Qt::CopyAction).entered);
    EXPECT_EQ(DropLanding::refusedKindAt(pageKind.get(), Qt::RightButton, column->mapToGlobal(onFirst)),
              "Label 'First' was not replaced by Tab Page: it stands in Test Container 'column', which can not hold "
              "Tab Page");
    EXPECT_EQ(treeOf(panel()), tree);
    root()->setEditMode(false);
    EXPECT_EQ(DropLanding::refusedKindAt(labelKind.get(), Qt::RightButton, released), QString());
}

// --- Bindings a drop must keep whole ----------------------------------------------------------

// Items bound to signals of several types, a graph channel and a logger
// channel, as in the sample project.
const QByteArray bindingProject = R"(
  <signals>
    <var name="setpoint" type="uint16"/>
    <var name="wave" type="sint16"/>
    <var name="pump" type="bit" data-size="1"/>
    <var name="mode" type="uint8" enum="true"><option data="1" value="run"/></var>
    <var name="level" type="float"/>
    <var name="text" type="char"/>
    <var name="hidden" type="uint16" access="none"/>
  </signals>
  <layout>
    <testContainer id="column" layout="vertical">
      <checkBox id="pump" title="Pump on" data-out="pump"/>
      <label id="waveShown" title="Wave" data-in="wave"/>
      <label id="levelShown" title="Level" data-in="level"/>
      <label id="speedShown" title="Speed" data-in="setpoint"/>
      <comboBox id="modeBox" title="Mode" data-in="mode" data-out="mode"/>
    </testContainer>
    <graph id="trend"><channel id="line" title="Line" data-in="setpoint"/></graph>
    <logger id="log" title="Log"><loggerChannel id="logged" title="Logged" data-in="setpoint"/></logger>
  </layout>
  <config/>)";

// A signal payload as another program's browser sends it: only the path
// and the two flags, whatever this project has.
std::unique_ptr<QMimeData> foreignSignalData(const QString& path, bool singleBit = false, bool hasEnumeration = false)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << path << singleBit << hasEnumeration;
    auto data = std::make_unique<QMimeData>();
    data->setData(signalFormat, payload);
    return data;
}

class BindingDrop : public PanelDrop
{
public:
    // The binding project, in edit mode, laid out.
    bool openBindings()
    {
        tester.reset();
        if (!open(bindingProject))
            return false;
        root()->setEditMode(true);
        // Points are found on the screen, the offscreen one 800x600 wide;
        // a graph places its legend as it paints.
        window.resize(790, 590);
        settle();
        window.repaint();
        return true;
    }

    // The warnings but the offscreen platform's own.
    QString warnings() const
    {
        QStringList lines = messages.texts(QtWarningMsg);
        lines.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        return lines.join('\n');
    }

    QString errors() const { return messages.texts(QtCriticalMsg).join('\n'); }

    // Where the graph shows the channel: its legend entry.
    QPoint legendOf(const char* graph, const char* channel) const
    {
        Plugin_GuiItem_Widget* plot = item(graph);
        for (int y = 0; y < plot->height(); y += 2) {
            for (int x = 0; x < plot->width(); x += 2) {
                if (plot->childWidgetAt(QPoint(x, y)) == item(channel))
                    return QPoint(x + 1, y + 1);
            }
        }
        return QPoint(-1, -1);
    }

    // A signal drag ended as `refusal` says: when it is empty, its enter
    // (the cursor) and its drop were taken; else both were refused and the
    // release at globalPos says why in that line. No error or warning
    // either way.
    void expectSignalDropOutcome(bool entered, bool accepted, const QMimeData* data, Qt::MouseButtons buttons,
                                 Qt::KeyboardModifiers modifiers, const QPoint& globalPos, const QString& refusal)
    {
        EXPECT_EQ(entered, refusal.isEmpty());
        EXPECT_EQ(accepted, refusal.isEmpty());
        EXPECT_EQ(errors().toStdString(), "");
        EXPECT_EQ(warnings().toStdString(), "");
        EXPECT_EQ(DropLanding::refusedSignalDropAt(data, buttons, modifiers, globalPos).toStdString(),
                  refusal.toStdString());
    }

    // Saved and opened again: no critical line and no signal missing.
    void expectSavedFileOpensQuietly()
    {
        ASSERT_TRUE(map->save());
        messages.clear();
        ASSERT_TRUE(map->load(path(QStringLiteral("project.Kavrio"))));
        QCoreApplication::processEvents();
        EXPECT_EQ(errors().toStdString(), "");
        EXPECT_EQ(warnings().toStdString(), "");
    }
};

// A tool box kind right-dropped on a bound item: a kind that can not take
// the item's signal shows as refused there and replaces nothing; the
// release says why in one line naming the item, the kind and the signal.
// A kind that takes it replaces the item, still bound.
TEST_F(BindingDrop, ReplaceByAKindThatCanNotTakeTheBindingShowsRefused)
{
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
        {"levelShown", "checkBox",
         "Label 'Level' was not replaced by Check Box: it is bound to signal 'level' (float), which Check Box can not "
         "take"},
        {"speedShown", "oscilloscope",
         "Label 'Speed' was not replaced by Oscilloscope: it is bound to signal 'setpoint' (uint16), which "
         "Oscilloscope can not take"},
        {"speedShown", "radarMap",
         "Label 'Speed' was not replaced by Radar Map: it is bound to signal 'setpoint' (uint16), which Radar Map "
         "can not take"},
        {"pump", "label", ""},
        {"speedShown", "comboBox", ""},
        {"waveShown", "slider", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.target) + " by " + row.kind);
        ASSERT_TRUE(openBindings()) << errors().toStdString();
        Plugin_GuiItem_Widget* column = item("column");
        QPointer<Plugin_GuiItem_Widget> old = item(row.target);
        const QString dataIn = old->getNameIn();
        const QString dataOut = old->getNameOut();
        const QPoint point = centreOf(old, column);
        const std::unique_ptr<QMimeData> kind = templateData(row.kind);
        messages.clear();

        const Drop outcome = dropAt(column, point, kind.get(), Qt::RightButton, Qt::NoModifier, Qt::CopyAction);
        runPostedEvents();
        const QString refusal = QString::fromLatin1(row.refusal);
        EXPECT_EQ(outcome.entered, refusal.isEmpty());
        EXPECT_EQ(outcome.accepted, refusal.isEmpty());
        EXPECT_EQ(errors().toStdString(), "");
        Plugin_GuiItem_Widget* placed = item(row.target);
        ASSERT_NE(placed, nullptr);
        if (refusal.isEmpty()) {
            EXPECT_TRUE(old.isNull());
            EXPECT_EQ(placed->getObjectType(), row.kind);
            EXPECT_EQ(warnings().toStdString(), "");
        } else {
            EXPECT_EQ(placed, old.data());
            EXPECT_EQ(DropLanding::refusedKindAt(kind.get(), Qt::RightButton, column->mapToGlobal(point))
                          .toStdString(),
                      refusal.toStdString());
        }
        EXPECT_EQ(placed->getNameIn(), dataIn);
        EXPECT_EQ(placed->getNameOut(), dataOut);
        expectSavedFileOpensQuietly();
    }
}

// A browser signal right-dropped on an item binds it as the keys say, or,
// when the project has no such signal, the item can not take its type,
// has no such binding or would bind nothing through auto-connect, shows as
// refused there and changes nothing: no critical line, no binding half
// made. The release says why in one line.
TEST_F(BindingDrop, RightButtonSignalBindsWholeOrShowsRefused)
{
    const struct
    {
        const char* target;
        const char* signal;
        Qt::KeyboardModifiers modifiers;
        // Empty: the item is bound.
        const char* refusal;
        const char* dataIn;
        const char* dataOut;
    } cases[] = {
        {"pump", "mode", Qt::ShiftModifier,
         "Check Box 'Pump on' was not bound to signal 'mode' (uint8), which Check Box can not take", "", "pump"},
        {"pump", "setpoint", Qt::ControlModifier,
         "Check Box 'Pump on' was not bound to signal 'setpoint' (uint16), which Check Box can not take", "", "pump"},
        {"pump", "level", Qt::AltModifier,
         "Check Box 'Pump on' was not bound to signal 'level' (float), which Check Box can not take", "", "pump"},
        {"pump", "wave", Qt::NoModifier,
         "Check Box 'Pump on' was not bound to signal 'wave' (sint16), which Check Box can not take", "", "pump"},
        {"pump", "pump", Qt::ShiftModifier, "", "pump", ""},
        {"modeBox", "wave", Qt::ControlModifier,
         "Combo Box 'Mode' was not bound to signal 'wave' (sint16), which Combo Box can not take", "mode", "mode"},
        {"modeBox", "setpoint", Qt::AltModifier, "", "", "setpoint"},
        {"waveShown", "onlyone", Qt::ShiftModifier,
         "Label 'Wave' was not bound to signal 'onlyone': this project has no such signal", "wave", ""},
        {"waveShown", "onlyone", Qt::NoModifier,
         "Label 'Wave' was not bound to signal 'onlyone': this project has no such signal", "wave", ""},
        {"waveShown", "hidden", Qt::NoModifier,
         "Label 'Wave' was not bound to signal 'hidden' (uint16) through auto-connect: the signal's access matches "
         "no binding of Label",
         "wave", ""},
        {"waveShown", "setpoint", Qt::NoModifier, "", "setpoint", "setpoint"},
        // A logger channel only shows its signal: auto-connect it has not.
        {"logged", "wave", Qt::NoModifier,
         "Logger Channel 'Logged' was not bound to signal 'wave' (sint16) through auto-connect: Logger Channel has "
         "no auto-connect",
         "setpoint", ""},
        {"logged", "wave", Qt::AltModifier,
         "Logger Channel 'Logged' was not bound to signal 'wave' (sint16) as its output: Logger Channel has no "
         "output",
         "setpoint", ""},
        {"logged", "wave", Qt::ShiftModifier, "", "wave", ""},
        // A graph channel, dropped on its legend entry: it only shows its
        // signal, so auto-connect binds its input.
        {"line", "wave", Qt::ShiftModifier, "", "wave", ""},
        {"line", "wave", Qt::NoModifier, "", "wave", ""},
        {"line", "pump", Qt::AltModifier,
         "Graph Channel 'Line' was not bound to signal 'pump' (bit) as its output: Graph Channel has no output",
         "setpoint", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.target) + " " + row.signal + " " + std::to_string(int(row.modifiers)));
        ASSERT_TRUE(openBindings()) << errors().toStdString();
        Plugin_GuiItem_Widget* target = item(row.target);
        ASSERT_NE(target, nullptr);
        // The item's own widget, or, for a graph's channel, its legend
        // entry in the graph.
        Plugin_GuiItem_Widget* receiver = target;
        QPoint point = centreOf(target, target);
        if (target->getParentGuiElement() == item("trend")) {
            receiver = item("trend");
            point = legendOf("trend", row.target);
            ASSERT_GE(point.x(), 0);
        }
        const std::unique_ptr<QMimeData> data = signal(row.signal)
                                                    ? signalData(row.signal)
                                                    : foreignSignalData(QString::fromLatin1(row.signal));
        messages.clear();

        const Drop outcome = dropAt(receiver, point, data.get(), Qt::RightButton, row.modifiers, Qt::CopyAction);
        runPostedEvents();
        const QString refusal = QString::fromLatin1(row.refusal);
        expectSignalDropOutcome(outcome.entered, outcome.accepted, data.get(), Qt::RightButton, row.modifiers,
                                receiver->mapToGlobal(point), refusal);
        EXPECT_EQ(target->getNameIn(), row.dataIn);
        EXPECT_EQ(target->getNameOut(), row.dataOut);
        // What the paths name is what the ports hold.
        EXPECT_EQ(target->inPort()->getSignal(), signal(row.dataIn));
        EXPECT_EQ(target->outPort()->getSignal(), signal(row.dataOut));
        expectSavedFileOpensQuietly();
    }
}

// A drag as the platform hands it to the window: the window finds the
// widget under each point and passes the enter up to the item that takes
// it; Qt then sends the moves and the drop to that item alone. Each point
// (the window's coordinates) is a move; the drop comes at the last one
// when its move was taken, as the platform sends it, else the drag leaves.
struct WindowDrag
{
    // The last move was taken: the cursor showed the drop as allowed.
    bool taken = false;
    bool dropped = false;
};

WindowDrag dragThroughWindow(QWidget* window, const QList<QPoint>& points, const QMimeData* data,
                             Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QWindow* handle = window->windowHandle();
    WindowDrag outcome;
    const Qt::DropActions actions = Qt::CopyAction;
    Qt::DropAction last = Qt::IgnoreAction;
    for (int index = 0; index < points.size(); ++index) {
        if (index == 0) {
            QDragEnterEvent enter(points.at(index), actions, data, buttons, modifiers);
            QApplication::sendEvent(handle, &enter);
            if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction)
                last = enter.dropAction();
        }
        QDragMoveEvent move(points.at(index), actions, data, buttons, modifiers);
        if (last != Qt::IgnoreAction) {
            move.setDropAction(last);
            move.accept();
        }
        QApplication::sendEvent(handle, &move);
        last = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
        outcome.taken = move.isAccepted();
    }
    if (!outcome.taken) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(handle, &leave);
        return outcome;
    }
    QDropEvent drop(points.last(), actions, data, Qt::NoButton, modifiers);
    QApplication::sendEvent(handle, &drop);
    outcome.dropped = drop.isAccepted();
    return outcome;
}

// A browser signal right-dragged over a graph and released on a channel's
// legend entry: the graph draws the entry itself, so the pointer reaches it
// without entering a widget of its own, and Qt sends the drag's moves to
// the item that took its enter over the graph. The channel is bound as the
// keys say; one it can not take shows as refused and the release says why.
// Over the graph's own area the release names the graph.
TEST_F(BindingDrop, RightButtonSignalOnALegendEntryBindsItsChannel)
{
    const struct
    {
        const char* signal;
        Qt::KeyboardModifiers modifiers;
        bool onEntry;
        // Empty: the channel is bound.
        const char* refusal;
        const char* dataIn;
    } cases[] = {
        {"wave", Qt::NoModifier, true, "", "wave"},
        {"wave", Qt::ShiftModifier, true, "", "wave"},
        // The signal the channel already shows.
        {"setpoint", Qt::ShiftModifier, true, "", "setpoint"},
        {"level", Qt::NoModifier, true, "", "level"},
        {"pump", Qt::AltModifier, true,
         "Graph Channel 'Line' was not bound to signal 'pump' (bit) as its output: Graph Channel has no output",
         "setpoint"},
        {"wave", Qt::NoModifier, false,
         "Graph 'trend' was not bound to signal 'wave' (sint16) through auto-connect: Graph has no auto-connect",
         "setpoint"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.signal) + " " + std::to_string(int(row.modifiers)) + (row.onEntry ? "" : " off"));
        ASSERT_TRUE(openBindings()) << errors().toStdString();
        Plugin_GuiItem_Widget* trend = item("trend");
        Plugin_GuiItem_Widget* line = item("line");
        const QPoint entry = legendOf("trend", "line");
        ASSERT_GE(entry.x(), 0);
        // From the column, over the graph's title, to the entry (or a point
        // of the graph that is none).
        QPoint off(-1, -1);
        for (int y = 2; y < trend->height() && off.x() < 0; y += 4) {
            const QPoint point(trend->width() / 2, y);
            if (trend->childWidgetAt(point) == trend && trend->childAt(point))
                off = point;
        }
        ASSERT_GE(off.x(), 0);
        const QPoint last = row.onEntry ? entry : off + QPoint(1, 1);
        const QList<QPoint> path = {item("column")->mapTo(&window, item("column")->rect().center()),
                                    trend->mapTo(&window, off), trend->mapTo(&window, last)};
        const std::unique_ptr<QMimeData> data = signalData(row.signal);
        messages.clear();

        const WindowDrag outcome = dragThroughWindow(&window, path, data.get(), Qt::RightButton, row.modifiers);
        runPostedEvents();
        const QString refusal = QString::fromLatin1(row.refusal);
        expectSignalDropOutcome(outcome.taken, outcome.dropped, data.get(), Qt::RightButton, row.modifiers,
                                trend->mapToGlobal(last), refusal);
        EXPECT_EQ(line->getNameIn(), row.dataIn);
        EXPECT_EQ(line->inPort()->getSignal(), signal(row.dataIn));
        expectSavedFileOpensQuietly();
    }
}

// A browser signal right-dragged onto an oscilloscope's legend entry: the
// entry stands for the channel, which takes no signal. Every item the drag
// meets there sees the channel under the pointer, so the drop shows as
// refused whether the pointer entered straight onto the entry or over the
// oscilloscope first, the oscilloscope keeps its own input, and the release
// names the channel. Beside the entry the oscilloscope takes the signal.
TEST_F(BindingDrop, RightButtonSignalOnAnOscilloscopeLegendEntryNamesItsChannel)
{
    ASSERT_TRUE(open(R"(
      <signals><var name="reply" type="char"/><var name="other" type="char"/></signals>
      <layout>
        <testContainer id="column" layout="vertical">
          <oscilloscope id="scope" title="Scope" data-in="reply">
            <oscilloscopeChannel id="first" title="First" visible="yes"/>
          </oscilloscope>
        </testContainer>
      </layout>
      <config/>)"))
        << errors().toStdString();
    root()->setEditMode(true);
    window.resize(1200, 700);
    settle();
    window.repaint();
    Plugin_GuiItem_Widget* scope = item("scope");
    const QPoint entry = legendOf("scope", "first");
    ASSERT_GE(entry.x(), 0);
    // A point of the oscilloscope's canvas that is no entry.
    QPoint off(-1, -1);
    for (int y = entry.y() + 40; y < scope->height() && off.x() < 0; y += 4) {
        const QPoint point(entry.x(), y);
        if (scope->childWidgetAt(point) == scope && scope->childAt(point))
            off = point;
    }
    ASSERT_GE(off.x(), 0);
    const QString refusal = QStringLiteral(
        "Oscilloscope Channel 'first' was not bound to signal 'other' (char) as its input: Oscilloscope Channel has "
        "no input");
    const struct
    {
        const char* what;
        QList<QPoint> path;
        bool taken;
    } cases[] = {
        {"straight onto the entry", {entry, entry + QPoint(1, 0)}, false},
        {"over the frame onto the entry", {off, entry}, false},
        {"beside the entry", {entry, off}, true},
    };
    const std::unique_ptr<QMimeData> data = signalData("other");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        QList<QPoint> path;
        for (const QPoint& point : row.path)
            path << scope->mapTo(&window, point);
        messages.clear();
        const WindowDrag outcome = dragThroughWindow(&window, path, data.get(), Qt::RightButton, Qt::ShiftModifier);
        runPostedEvents();
        expectSignalDropOutcome(outcome.taken, outcome.dropped, data.get(), Qt::RightButton, Qt::ShiftModifier,
                                scope->mapToGlobal(row.path.last()), row.taken ? QString() : refusal);
        EXPECT_EQ(scope->getNameIn(), QString::fromLatin1(row.taken ? "other" : "reply"));
        EXPECT_EQ(item("first")->getNameIn(), QString());
        scope->setKavrioProperty("data-in", QStringLiteral("reply"));
    }
}

// A replace never keeps a binding that binds nothing: an item bound through
// auto-connect to a signal that a kind can neither show nor write is not
// replaced by it, and the release says why, as for the same signal dropped
// from the browser on an item of the kind.
TEST_F(BindingDrop, ReplaceByAKindThatAutoConnectBindsNothingInShowsRefused)
{
    ASSERT_TRUE(open(R"(
      <signals>
        <var name="written" type="uint16" access="write-only"/>
        <var name="both" type="uint16" access="read-write"/>
      </signals>
      <layout>
        <testContainer id="column" layout="vertical">
          <label id="writer" title="Writer" auto-connect="written"/>
          <lineEdit id="reader" title="Reader" auto-connect="both"/>
          <image id="picture" title="Picture"/>
        </testContainer>
      </layout>
      <config/>)"))
        << errors().toStdString();
    root()->setEditMode(true);
    window.resize(790, 590);
    settle();
    Plugin_GuiItem_Widget* column = item("column");
    const std::unique_ptr<QMimeData> image = templateData("image");

    // The browser's drop of the signal on an image, and the replace.
    const QString dropped =
        item("picture")->signalDropRefusal(signalData("written").get(), Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(dropped.toStdString(),
              "Image 'Picture' was not bound to signal 'written' (uint16) through auto-connect: the signal's access "
              "matches no binding of Image");
    QPointer<Plugin_GuiItem_Widget> writer = item("writer");
    const QPoint point = centreOf(writer, column);
    messages.clear();
    const Drop refused = dropAt(column, point, image.get(), Qt::RightButton, Qt::NoModifier, Qt::CopyAction);
    runPostedEvents();
    EXPECT_FALSE(refused.entered);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(item("writer"), writer.data());
    EXPECT_EQ(warnings().toStdString(), "");
    EXPECT_EQ(DropLanding::refusedKindAt(image.get(), Qt::RightButton, column->mapToGlobal(point))
                  .toStdString(),
              "Label 'Writer' was not replaced by Image: it is bound to signal 'written' (uint16) through "
              "auto-connect, and the signal's access matches no binding of Image");

    // A signal the image can show: replaced, still bound.
    const Drop taken =
        dropAt(column, centreOf(item("reader"), column), image.get(), Qt::RightButton, Qt::NoModifier, Qt::CopyAction);
    runPostedEvents();
    EXPECT_TRUE(taken.accepted);
    ASSERT_NE(item("reader"), nullptr);
    EXPECT_EQ(item("reader")->getObjectType(), "image");
    EXPECT_EQ(item("reader")->getKavrioProperty("auto-connect").toString(), "both");
    EXPECT_EQ(warnings().toStdString(), "");
    expectSavedFileOpensQuietly();
}

// A tool box kind dropped with the left button where no item takes it (a
// graph channel on an oscilloscope's legend entry, or beside it) shows as
// refused and adds nothing; the release says why in one line, naming the
// item that can not hold it.
TEST_F(BindingDrop, KindThatNoItemThereHoldsShowsRefusedAndSaysWhy)
{
    ASSERT_TRUE(open(R"(
      <signals><var name="reply" type="char"/></signals>
      <layout>
        <oscilloscope id="scope" title="Scope" data-in="reply">
          <oscilloscopeChannel id="first" title="First" visible="yes"/>
        </oscilloscope>
        <testContainer id="column" layout="vertical"><label id="plain" title="Plain"/></testContainer>
      </layout>
      <config/>)"))
        << errors().toStdString();
    root()->setEditMode(true);
    window.resize(790, 590);
    settle();
    window.repaint();
    const QPoint entry = legendOf("scope", "first");
    ASSERT_GE(entry.x(), 0);
    Plugin_GuiItem_Widget* scope = item("scope");
    const QStringList before = treeOf(panel());
    const std::unique_ptr<QMimeData> channel = templateData("channel");
    const QString line =
        QStringLiteral("No Graph Channel was added: Oscilloscope 'Scope' can not hold Graph Channel");
    for (const QPoint& point : {entry, QPoint(scope->width() / 2, 2)}) {
        messages.clear();
        const WindowDrag outcome = dragThroughWindow(
            &window, {scope->mapTo(&window, point), scope->mapTo(&window, point + QPoint(1, 0))}, channel.get(),
            Qt::LeftButton, Qt::NoModifier);
        EXPECT_FALSE(outcome.taken);
        EXPECT_EQ(treeOf(panel()), before);
        EXPECT_EQ(DropLanding::refusedKindAt(channel.get(), Qt::LeftButton,
                                                          scope->mapToGlobal(point + QPoint(1, 0)))
                      .toStdString(),
                  line.toStdString());
    }
    // Where an item takes the kind, or the drop is not refused, nothing is
    // said.
    const std::unique_ptr<QMimeData> label = templateData("label");
    Plugin_GuiItem_Widget* column = item("column");
    EXPECT_EQ(DropLanding::refusedKindAt(label.get(), Qt::LeftButton,
                                                      column->mapToGlobal(centreOf(item("plain"), column))),
              QString());
    EXPECT_EQ(DropLanding::refusedKindAt(channel.get(), Qt::LeftButton,
                                                      column->mapToGlobal(centreOf(item("plain"), column))),
              QStringLiteral("No Graph Channel was added: Test Container 'column' can not hold Graph Channel"));
}

// A browser signal dropped with the left button places a new item for it,
// or, when the project has no such signal, the new item can not take its
// type or would bind nothing, shows as refused and adds nothing.
TEST_F(BindingDrop, LeftButtonSignalPlacesABoundItemOrShowsRefused)
{
    const struct
    {
        const char* what;
        const char* signal;
        // Another program's payload, with its flags; else the browser's.
        bool foreign;
        bool singleBit;
        bool hasEnumeration;
        Qt::KeyboardModifiers modifiers;
        // Empty: an item of the kind is added.
        const char* refusal;
        const char* kind;
    } cases[] = {
        {"a signal of this project", "setpoint", false, false, false, Qt::ShiftModifier, "", "lineEdit"},
        {"a single bit", "pump", false, false, false, Qt::ControlModifier, "", "checkBox"},
        {"an enumeration", "mode", false, false, false, Qt::NoModifier, "", "comboBox"},
        {"a signal of another program", "onlyone", true, false, false, Qt::NoModifier,
         "No Line Edit was added for signal 'onlyone': this project has no such signal", ""},
        {"a signal of another program with Shift", "onlyone", true, false, false, Qt::ShiftModifier,
         "No Line Edit was added for signal 'onlyone': this project has no such signal", ""},
        // Another program's flags for a signal that is no single bit here.
        {"a bit that is none here", "setpoint", true, true, false, Qt::ShiftModifier,
         "No Check Box was added for signal 'setpoint' (uint16), which Check Box can not take", ""},
        {"an enumeration that is none here", "wave", true, false, true, Qt::NoModifier,
         "No Combo Box was added for signal 'wave' (sint16), which Combo Box can not take", ""},
        {"a signal auto-connect can not bind", "hidden", false, false, false, Qt::NoModifier,
         "No Line Edit was added for signal 'hidden' (uint16) through auto-connect: the signal's access matches no "
         "binding of Line Edit",
         ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(openBindings()) << errors().toStdString();
        const std::unique_ptr<QMimeData> data =
            row.foreign ? foreignSignalData(QString::fromLatin1(row.signal), row.singleBit, row.hasEnumeration)
                        : signalData(row.signal);
        Plugin_GuiItem_Widget* column = item("column");
        const QPoint point = centreOf(item("waveShown"), column);
        const QStringList before = treeOf(panel());
        messages.clear();

        const Drop outcome = dropAt(column, point, data.get(), Qt::LeftButton, row.modifiers);
        const QString refusal = QString::fromLatin1(row.refusal);
        expectSignalDropOutcome(outcome.entered, outcome.accepted, data.get(), Qt::LeftButton, row.modifiers,
                                column->mapToGlobal(point), refusal);
        if (refusal.isEmpty()) {
            ASSERT_EQ(column->getTreeItemChildCount(), 6);
            EXPECT_EQ(childOf("column", 2)->getObjectType(), row.kind);
        } else {
            EXPECT_EQ(treeOf(panel()), before);
        }
        expectSavedFileOpensQuietly();
    }
}

// An item from another program's window whose binding names a signal this
// project does not have is taken with its binding, and the drop warns of it
// as a load does. Its drag carries no claim ticket: the move adds a copy,
// and says so.
TEST_F(BindingDrop, ItemFromAnotherWindowWarnsOfSignalsThisProjectHasNot)
{
    ASSERT_TRUE(openBindings()) << errors().toStdString();
    Plugin_GuiItem_Widget* column = item("column");
    const std::unique_ptr<QMimeData> stranger = instanceData(QStringLiteral(
        R"(<testContainer id="stranger" layout="vertical"><label id="known" data-in="wave"/>)"
        R"(<label id="unknown" data-in="onlyone"/></testContainer>)"));
    messages.clear();
    const Drop outcome = dropAt(column, centreOf(item("waveShown"), column), stranger.get());
    EXPECT_TRUE(outcome.accepted);
    ASSERT_NE(item("unknown"), nullptr);
    EXPECT_EQ(item("unknown")->getNameIn(), "onlyone");
    EXPECT_EQ(item("known")->inPort()->getSignal(), signal("wave"));
    EXPECT_EQ(warnings().toStdString(),
              QStringLiteral("Could not find matching signal 'onlyone' for '%1'\n"
                             "Test Container 'stranger' was added as a copy: the program it came from could not "
                             "be asked for it")
                  .arg(item("unknown")->name())
                  .toStdString());
    EXPECT_EQ(errors().toStdString(), "");
}

// --- Drops that change nothing ---------------------------------------------------------------

// Each refused drop leaves the tree and the browser's rows as they were,
// and is not accepted, so that the source of a move keeps its data.
TEST_F(PanelDrop, RefusedDropsChangeNothing)
{
    const std::unique_ptr<QMimeData> labelKind = templateData("label");
    const std::unique_ptr<QMimeData> channel = instanceData(item("speedLine"));
    Plugin_GuiItem_Widget* column = item("column");
    Plugin_GuiItem_Widget* other = item("other");
    const std::unique_ptr<QMimeData> unknownKind = initData(QStringLiteral("<noSuchKind/>"));
    // An item of which only a part can be made here: a channel has no place
    // in a container.
    const std::unique_ptr<QMimeData> partly = instanceData(QStringLiteral(
        R"(<testContainer id="half" layout="vertical"><label id="kept"/><channel id="stray"/></testContainer>)"));
    // The group box's top edge, above every item of the panel.
    QWidget* box = panel()->getContainer();
    const QPoint panelBackground = box->mapTo(panel(), QPoint(box->width() / 2, 1));
    ASSERT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(panel()->childWidgetAt(panelBackground)), panel());
    const struct
    {
        const char* what;
        Plugin_GuiItem_Widget* item;
        QPoint point;
        const QMimeData* data;
        Qt::MouseButtons buttons;
    } cases[] = {
        // Dropped in the graph's last pixels, the channel would go next to
        // the graph, where no channel can live: the move must not remove it.
        {"a move whose add fails", other, QPoint(other->width() - 2, other->height() / 2), channel.get(),
         Qt::LeftButton},
        {"a kind right-dropped on a frame's margin", column, QPoint(0, 0), labelKind.get(), Qt::RightButton},
        {"a kind right-dropped on the panel", panel(), panelBackground, labelKind.get(), Qt::RightButton},
        {"a kind no plug-in offers", column, centreOf(item("first"), column), unknownKind.get(), Qt::LeftButton},
        // Its source lets go of the item once the drop is taken: a part is
        // no copy.
        {"an item whose items are not all made", column, centreOf(item("first"), column), partly.get(),
         Qt::LeftButton},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const QStringList tree = treeOf(panel());
        const QList<AbstractTreeItem*> before = rows();
        const Drop outcome = dropAt(row.item, row.point, row.data, row.buttons, Qt::NoModifier,
                                    Qt::MoveAction);
        EXPECT_FALSE(outcome.accepted);
        runPostedEvents();
        EXPECT_EQ(treeOf(panel()), tree);
        EXPECT_EQ(rows(), before);
        expectRowsFollowTheTree();
    }
    EXPECT_EQ(item("trend")->getTreeItemChildCount(), 1);
}

// A dropped item of which only a part can be made (a garbled kind name in
// its subtree, a child that has no place there) is turned down in one line,
// which names the item: by its id, or by its kind when it has none.
TEST_F(PanelDrop, ItemOnlyPartlyMadeIsTurnedDownInOneLineNamingIt)
{
    Plugin_GuiItem_Widget* column = item("column");
    const QPoint point = centreOf(item("first"), column);
    const struct
    {
        const char* what;
        QString text;
        QString line;
    } cases[] = {
        {"an unknown kind below an item with an id",
         R"(<testContainer id="half" layout="horizontal"><label id="kept"/><labxl id="lost"/></testContainer>)",
         "'half' was not added: only 2 of its 3 items could be made here"},
        {"an unknown kind below an item without an id",
         R"(<testContainer layout="horizontal"><labxl id="lost"/></testContainer>)",
         "'testContainer' was not added: only 1 of its 2 items could be made here"},
        {"a child with no place there",
         R"(<testContainer id="half" layout="vertical"><label id="kept"/><channel id="stray"/></testContainer>)",
         "'half' was not added: only 2 of its 3 items could be made here"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const QStringList tree = treeOf(panel());
        const std::unique_ptr<QMimeData> data = instanceData(row.text);
        messages.clear();
        EXPECT_FALSE(dropAt(column, point, data.get(), Qt::LeftButton).accepted);
        runPostedEvents();
        // The offscreen platform's own warnings aside.
        const QStringList lines = (messages.texts(QtWarningMsg) + messages.texts(QtCriticalMsg))
                                      .filter(QRegularExpression("^(?!This plugin does not support)"));
        EXPECT_EQ(lines, QStringList(row.line));
        EXPECT_EQ(treeOf(panel()), tree);
    }
}

// Text dragged out of a multi-line editor moves by default: were the drop
// taken, the editor would delete the text. No item takes it.
TEST_F(PanelDrop, TextDraggedFromAnEditorStaysInTheEditor)
{
    TextEditor editor;
    editor.setPlainText(QStringLiteral("keep me"));
    editor.selectAll();
    const std::unique_ptr<QMimeData> text(editor.createMimeDataFromSelection());
    ASSERT_TRUE(text->hasText());
    const QStringList tree = treeOf(panel());
    Plugin_GuiItem_Widget* column = item("column");
    const QRect firstBox = item("first")->geometry();
    QWidget* box = panel()->getContainer();
    const struct
    {
        const char* what;
        Plugin_GuiItem_Widget* item;
        QPoint point;
    } targets[] = {
        {"a container's background", column,
         column->getContainer()->mapTo(column, QPoint(firstBox.center().x(), firstBox.bottom() + 1))},
        {"a label", item("first"), centreOf(item("first"), item("first"))},
        {"a graph", item("trend"), centreOf(item("trend"), item("trend"))},
        {"the panel", panel(), box->mapTo(panel(), QPoint(box->width() / 2, 1))},
    };
    for (const auto& target : targets) {
        SCOPED_TRACE(target.what);
        const Drop outcome = dropAt(target.item, target.point, text.get(), Qt::LeftButton, Qt::NoModifier,
                                    Qt::MoveAction | Qt::CopyAction);
        EXPECT_FALSE(outcome.entered);
        EXPECT_FALSE(outcome.accepted);
    }
    EXPECT_EQ(editor.toPlainText(), "keep me");
    EXPECT_EQ(treeOf(panel()), tree);
}

// Payloads cut short at every byte add nothing; garbled ones (a seeded,
// bounded run of random byte changes) add at most the one item they still
// describe, and a refused one nothing, saying why in at most one line that
// names what it refused. Nothing crashes on the way.
TEST_F(PanelDrop, CutShortAndGarbledPayloadsAddNothing)
{
    Plugin_GuiItem_Widget* column = item("column");
    const QPoint point = centreOf(item("first"), column);
    const std::unique_ptr<QMimeData> sources[] = {templateData("label"), instanceData(item("inner")),
                                                   signalData("motor.speed")};
    const QString formats[] = {initFormat, instanceFormat, signalFormat};

    auto dropBytes = [&](const QString& format, const QByteArray& bytes, Qt::MouseButtons buttons) {
        QMimeData data;
        data.setData(format, bytes);
        const int before = column->getTreeItemChildCount();
        messages.clear();
        const Drop outcome = dropAt(column, point, &data, buttons);
        const QStringList lines = (messages.texts(QtWarningMsg) + messages.texts(QtCriticalMsg))
                                      .filter(QRegularExpression("^(?!This plugin does not support)"));
        EXPECT_LE(lines.size(), 1) << lines.join('\n').toStdString() << "\n" << bytes.toHex().toStdString();
        for (const QString& line : lines)
            EXPECT_FALSE(line.startsWith("''")) << line.toStdString();
        // A taken drop adds its one item, except a right-button kind (a
        // swap) or signal (a binding).
        const bool adds = outcome.accepted && (format == instanceFormat || buttons == Qt::LeftButton);
        EXPECT_EQ(column->getTreeItemChildCount() - before, adds ? 1 : 0) << bytes.toHex().toStdString();
        // Back to the panel as it was, so that every drop meets the same.
        while (column->getTreeItemChildCount() > 3)
            root()->onRemoveMe(childOf("column", 1));
        settle();
        return outcome.accepted;
    };

    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(formats[kind].toStdString());
        const QByteArray whole = sources[kind]->data(formats[kind]);
        ASSERT_FALSE(whole.isEmpty());
        EXPECT_TRUE(dropBytes(formats[kind], whole, Qt::LeftButton));
        for (int length = 0; length < whole.size(); ++length)
            EXPECT_FALSE(dropBytes(formats[kind], whole.left(length), Qt::LeftButton)) << length;
    }

    std::mt19937 random(20240543);
    for (int round = 0; round < 300; ++round) {
        const int kind = round % 3;
        QByteArray bytes = sources[kind]->data(formats[kind]);
        const int changes = 1 + int(random() % 4);
        for (int change = 0; change < changes; ++change)
            bytes[int(random() % unsigned(bytes.size()))] = char(random() % 256);
        if (random() % 3 == 0)
            bytes.truncate(int(random() % unsigned(bytes.size())));
        dropBytes(formats[kind], bytes, random() % 2 ? Qt::LeftButton : Qt::RightButton);
    }
    EXPECT_EQ(treeOf(column),
              QStringList({"first(label)", "second(lineEdit)", "inner(testContainer)", "  deep(label)"}));
}

// Payloads from outside that break the bounds a project file is read with
// (an item nested 200000 levels deep, which the DOM parser could not follow,
// too many elements, a trailer or signal row claiming a huge length, a kind
// that is no text) are shown refused over the panel and add nothing. A drop
// that comes all the same, and a release over the panel, say in one line
// which bound the payload broke.
TEST_F(PanelDrop, PayloadsBeyondTheBoundsAreRefusedWithTheirLine)
{
    // Points are found on the screen, the offscreen one 800x600 wide.
    window.resize(790, 590);
    settle();
    Plugin_GuiItem_Widget* column = item("column");
    const QPoint point = centreOf(item("first"), column);
    const QStringList tree = treeOf(panel());
    auto streamed = [](auto... values) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        (stream << ... << values);
        return bytes;
    };
    const auto nested = [](int depth) { return QString("<a>").repeated(depth) + QString("</a>").repeated(depth); };
    const QString label = QStringLiteral("<label id=\"x\" title=\"X\"/>");
    const struct
    {
        const char* what;
        QString format;
        QByteArray bytes;
        QString line;
    } cases[] = {
        {"item nested 200000 deep", instanceFormat, streamed(nested(200000), QPoint()),
         "Drop refused: the dragged item nests its elements deeper than 2048 levels"},
        {"kind nested 5000 deep", initFormat, streamed(QVariant(nested(5000))),
         "Drop refused: the dragged kind nests its elements deeper than 2048 levels"},
        {"too many elements", instanceFormat,
         streamed(QString("<testContainer>") + label.repeated(70000) + QString("</testContainer>"), QPoint()),
         "Drop refused: the dragged item holds more than 65536 elements"},
        {"busy line of a huge count", instanceFormat, streamed(label, QPoint(), quint32(0x7ffffff0u)),
         "Drop refused: the dragged item carries a busy line longer than 4096 characters"},
        {"garbage face states", instanceFormat, streamed(label, QPoint(), QString(), QByteArray("[{]")),
         "Drop refused: the dragged item carries face states that are no JSON array"},
        {"signal path of a huge count", signalFormat, streamed(quint32(0x7ffffff0u)),
         "Drop refused: the dragged signal row names a path longer than 4096 characters"},
        {"kind a string list", initFormat, streamed(QVariant(QStringList{label})),
         "Drop refused: the dragged kind is no text"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        QMimeData data;
        data.setData(test.format, test.bytes);
        messages.clear();
        const Drop outcome = dropAt(column, point, &data);
        EXPECT_FALSE(outcome.entered);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ(DropLanding::refusedPayloadAt(&data, column->mapToGlobal(point)), test.line);
        // Nothing is said while the drag goes on.
        EXPECT_EQ(messages.texts(QtWarningMsg).filter("refused"), QStringList());
        // Straight to the container there, which a drag would have reached:
        // Qt passes a drop only to the widget that took the drag, and none
        // took this one.
        QDropEvent drop(point, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(column)->event(&drop);
        EXPECT_FALSE(drop.isAccepted());
        settle();
        EXPECT_EQ(messages.texts(QtWarningMsg).filter("refused"), QStringList(test.line));
        EXPECT_EQ(treeOf(panel()), tree);
    }
    // Outside the panel no line is due.
    QMimeData deep;
    deep.setData(instanceFormat, streamed(nested(3000), QPoint()));
    EXPECT_EQ(DropLanding::refusedPayloadAt(&deep, QPoint(-5000, -5000)), QString());
}

// --- Starting a drag --------------------------------------------------------------------------

// In edit mode a press drags the item with its own text as payload; the
// panel itself is never dragged, and outside edit mode nothing is.
TEST_F(PanelDrop, PressDragsTheItemInEditModeOnly)
{
    auto dragsOf = [](QWidget* widget) {
        return widget->findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly);
    };
    Plugin_GuiItem_Widget* first = item("first");
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    const QList<QDrag*> drags = dragsOf(first);
    ASSERT_EQ(drags.size(), 1);
    // The offset is the press point less the item's place in its parent.
    const QPoint offset = QPoint(2, 2) - first->pos();
    const std::unique_ptr<QMimeData> expected = Plugin_GuiItem_Widget::createDragData(first, offset);
    // Beside the item, the ticket another program claims it with.
    EXPECT_EQ(drags.first()->mimeData()->formats(),
              QStringList({instanceFormat, QStringLiteral("application/kavrio-claim")}));
    EXPECT_EQ(drags.first()->mimeData()->data(instanceFormat), expected->data(instanceFormat));
    EXPECT_EQ(drags.first()->hotSpot(), offset);
    QTest::mouseRelease(first, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // The item stays: offscreen the drag ends at once, without a move.
    EXPECT_EQ(item("first"), first);

    QTest::mouseClick(panel(), Qt::LeftButton, Qt::NoModifier, QPoint(panel()->width() - 3, panel()->height() - 3));
    EXPECT_TRUE(dragsOf(panel()).isEmpty());
    root()->setEditMode(false);
    Plugin_GuiItem_Widget* left = item("left");
    QTest::mouseClick(left, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(dragsOf(left).isEmpty());
}

// How a control stands, in the terms a user sees: pressed or not, checked,
// where a handle or cursor is, what is selected or current, whether a list
// is open.
QString controlState(QWidget* control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return QStringLiteral("down=%1 checked=%2").arg(button->isDown()).arg(button->isChecked());
    if (auto* bar = qobject_cast<QSlider*>(control))
        return QStringLiteral("down=%1 at=%2 value=%3")
            .arg(bar->isSliderDown())
            .arg(bar->sliderPosition())
            .arg(bar->value());
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return QStringLiteral("cursor=%1 selected=%2").arg(line->cursorPosition()).arg(line->selectedText());
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return QStringLiteral("current=%1 open=%2").arg(combo->currentIndex()).arg(combo->view()->isVisible());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return QStringLiteral("cursor=%1 selected=%2")
            .arg(plain->textCursor().position())
            .arg(plain->textCursor().selectedText());
    if (auto* rich = qobject_cast<QTextEdit*>(control))
        return QStringLiteral("cursor=%1 selected=%2")
            .arg(rich->textCursor().position())
            .arg(rich->textCursor().selectedText());
    if (auto* view = qobject_cast<QTreeView*>(control))
        return QStringLiteral("current=%1 selected=%2")
            .arg(view->currentIndex().row())
            .arg(view->selectionModel()->selectedIndexes().size());
    return QStringLiteral("?");
}

// A press on an item's face (its own control, or the viewport of its view)
// in edit mode: short of the drag distance nothing happens, past it the
// item is dragged as from its frame. The control never learns of the
// press: no value is written to any signal, no click, toggle, cursor,
// selection or open list, and no focus. The press still opens the item for
// editing.
TEST_F(PanelDrop, FaceDragsLeaveControlsAndSignalsAlone)
{
    ASSERT_TRUE(open(facesProject)) << messages.texts().join('\n').toStdString();
    // Every item took its signals.
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList());
    root()->setEditMode(true);
    settle();
    QWindow* screen = window.windowHandle();
    ASSERT_NE(screen, nullptr);
    // Every write to a signal reaches a recorder of it.
    std::vector<std::unique_ptr<RecordingOwner>> recorders;
    for (const char* path : {"go", "level", "on", "number", "mode", "log"}) {
        recorders.push_back(std::make_unique<RecordingOwner>());
        ASSERT_TRUE(recorders.back()->attach(signal(path))) << path;
    }
    auto writes = [&] {
        int count = 0;
        for (const auto& recorder : recorders)
            count += recorder->values.size() + recorder->floats.size() + recorder->byteArrays.size();
        return count;
    };
    auto* text = qobject_cast<QLineEdit*>(item("text")->getInputWidget());
    ASSERT_NE(text, nullptr);
    text->setText(QStringLiteral("abcdefgh"));
    text->setCursorPosition(3);
    for (const char* id : {"plain", "rich", "browser"}) {
        auto* area = qobject_cast<QAbstractScrollArea*>(item(id)->getInputWidget());
        ASSERT_NE(area, nullptr) << id;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(area))
            plain->setPlainText(QStringLiteral("first line\nsecond line"));
        else
            qobject_cast<QTextEdit*>(area)->setPlainText(QStringLiteral("first line\nsecond line"));
    }
    auto* tree = qobject_cast<QTreeView*>(item("tree")->getInputWidget());
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    ASSERT_GT(tree->model()->rowCount(), 0);
    settle();
    const int distance = QApplication::startDragDistance();

    const struct
    {
        const char* id;
        // Where the press lands: the widget and the point in it.
        std::function<QWidget*(QWidget* control)> face;
        std::function<QPoint(QWidget* face)> point;
        // What the control tells when it is used.
        std::vector<const char*> used;
    } rows[] = {
        {"button", [](QWidget* c) { return c; }, [](QWidget* f) { return f->rect().center(); },
         {SIGNAL(pressed()), SIGNAL(released()), SIGNAL(clicked(bool)), SIGNAL(toggled(bool))}},
        {"slider", [](QWidget* c) { return c; },
         [](QWidget* f) { return handleCentre(qobject_cast<QSlider*>(f)); },
         {SIGNAL(sliderPressed()), SIGNAL(sliderMoved(int)), SIGNAL(sliderReleased()), SIGNAL(valueChanged(int))}},
        {"check", [](QWidget* c) { return c; },
         [](QWidget* f) { return checkCentre(qobject_cast<QCheckBox*>(f)); },
         {SIGNAL(pressed()), SIGNAL(released()), SIGNAL(clicked(bool)), SIGNAL(toggled(bool))}},
        {"text", [](QWidget* c) { return c; }, [](QWidget* f) { return QPoint(2, f->height() / 2); },
         {SIGNAL(selectionChanged()), SIGNAL(cursorPositionChanged(int, int)), SIGNAL(editingFinished()),
          SIGNAL(returnPressed())}},
        {"combo", [](QWidget* c) { return c; }, [](QWidget* f) { return f->rect().center(); },
         {SIGNAL(activated(int)), SIGNAL(currentIndexChanged(int))}},
        {"plain", [](QWidget* c) { return qobject_cast<QAbstractScrollArea*>(c)->viewport(); },
         [](QWidget*) { return QPoint(30, 8); }, {SIGNAL(cursorPositionChanged()), SIGNAL(selectionChanged())}},
        {"rich", [](QWidget* c) { return qobject_cast<QAbstractScrollArea*>(c)->viewport(); },
         [](QWidget*) { return QPoint(30, 8); }, {SIGNAL(cursorPositionChanged()), SIGNAL(selectionChanged())}},
        {"browser", [](QWidget* c) { return qobject_cast<QAbstractScrollArea*>(c)->viewport(); },
         [](QWidget*) { return QPoint(30, 8); }, {SIGNAL(cursorPositionChanged()), SIGNAL(selectionChanged())}},
        {"tree", [](QWidget* c) { return qobject_cast<QAbstractScrollArea*>(c)->viewport(); },
         [](QWidget* f) {
             auto* view = qobject_cast<QTreeView*>(f->parentWidget());
             return view->visualRect(view->model()->index(0, 0)).center();
         },
         {SIGNAL(pressed(QModelIndex)), SIGNAL(clicked(QModelIndex))}},
        {"tree header", [](QWidget* c) { return qobject_cast<QTreeView*>(c)->header()->viewport(); },
         [](QWidget* f) { return f->rect().center(); },
         {SIGNAL(sectionPressed(int)), SIGNAL(sectionClicked(int))}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const QByteArray itemId = QByteArray(row.id).split(' ').first();
        Plugin_GuiItem_Widget* dragged = item(itemId.constData());
        ASSERT_NE(dragged, nullptr);
        QWidget* control = dragged->getInputWidget();
        QWidget* face = row.face(control);
        const QPoint press = row.point(face);
        ASSERT_TRUE(face->rect().contains(press));
        auto at = [&](QPoint offset) { return face->mapTo(&window, press + offset); };
        // The tree's header tells of its own use.
        QObject* teller = qstrcmp(row.id, "tree header") == 0 ? static_cast<QObject*>(face->parentWidget()) : control;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const char* used : row.used)
            spies.push_back(std::make_unique<QSignalSpy>(teller, used));
        QSignalSpy editing(dragged, SIGNAL(startEditProperty(AbstractTreeItem*)));
        const QString before = controlState(control);
        const int writesBefore = writes();
        DragWatch watch;

        QTest::mousePress(screen, Qt::LeftButton, Qt::NoModifier, at(QPoint()));
        EXPECT_EQ(editing.count(), 1);
        EXPECT_EQ(controlState(control), before);
        QTest::mouseMove(screen, at(QPoint(distance - 1, 0)));
        EXPECT_EQ(controlState(control), before);
        EXPECT_TRUE(watch.drags().isEmpty());

        QTest::mouseMove(screen, at(QPoint(distance + 3, 0)));
        ASSERT_EQ(watch.drags().size(), 1);
        const DragWatch::Drag& drag = watch.drags().first();
        EXPECT_EQ(drag.source, dragged);
        const QPoint offset = face->mapTo(dragged, press) - dragged->pos();
        EXPECT_EQ(drag.hotSpot, offset);
        EXPECT_EQ(drag.payload, Plugin_GuiItem_Widget::createDragData(dragged, offset)->data(instanceFormat));

        QTest::mouseRelease(screen, Qt::LeftButton, Qt::NoModifier, at(QPoint(distance + 3, 0)));
        QCoreApplication::processEvents();
        EXPECT_EQ(controlState(control), before);
        for (std::size_t i = 0; i < spies.size(); ++i)
            EXPECT_EQ(spies[i]->count(), 0) << row.used[i];
        EXPECT_EQ(writes(), writesBefore);
        EXPECT_EQ(item(itemId.constData()), dragged);
        // The press gave the control the focus; the drag took it back, so
        // that keys typed next do not go on into it.
        EXPECT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(window.focusWidget()), nullptr);
    }

    // Without movement a press stays the control's, in the order it came:
    // the button clicks and writes its signal once, the slider sends its
    // value once, the check box toggles, the text area and the tree take
    // the cursor where the press was.
    const struct
    {
        const char* id;
        QPoint point;
        int writes;
    } clicks[] = {
        {"button", QPoint(), 1},
        {"slider", handleCentre(qobject_cast<QSlider*>(item("slider")->getInputWidget())), 1},
        {"check", checkCentre(qobject_cast<QCheckBox*>(item("check")->getInputWidget())), 1},
    };
    for (const auto& row : clicks) {
        SCOPED_TRACE(row.id);
        QWidget* control = item(row.id)->getInputWidget();
        const QPoint point = row.point.isNull() ? control->rect().center() : row.point;
        const int writesBefore = writes();
        DragWatch watch;
        QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, control->mapTo(&window, point));
        EXPECT_EQ(writes() - writesBefore, row.writes);
        EXPECT_TRUE(watch.drags().isEmpty());
    }
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(item("button")->getInputWidget())->isChecked());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(item("check")->getInputWidget())->isChecked());
    auto* plain = qobject_cast<QPlainTextEdit*>(item("plain")->getInputWidget());
    QTextCursor secondLine(plain->document()->findBlockByNumber(1));
    secondLine.movePosition(QTextCursor::EndOfBlock);
    const QPoint inSecondLine = plain->cursorRect(secondLine).center();
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, plain->viewport()->mapTo(&window, inSecondLine));
    EXPECT_EQ(plain->textCursor().blockNumber(), 1);
    const QModelIndex firstRow = tree->model()->index(0, 0);
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier,
                      tree->viewport()->mapTo(&window, tree->visualRect(firstRow).center()));
    EXPECT_EQ(tree->currentIndex(), firstRow);

    // A double click reaches the line edit whole: it selects the word.
    text->setText(QStringLiteral("abcdefgh"));
    const QPoint inText = text->mapTo(&window, QPoint(6, text->height() / 2));
    QTest::mouseDClick(screen, Qt::LeftButton, Qt::NoModifier, inText);
    EXPECT_EQ(text->selectedText(), QStringLiteral("abcdefgh"));

    // Out of edit mode nothing drags: the press is the control's at once.
    auto* button = qobject_cast<QPushButton*>(item("button")->getInputWidget());
    QSignalSpy pressed(button, &QPushButton::pressed);
    DragWatch watch;
    root()->setEditMode(false);
    const QPoint centre = button->mapTo(&window, button->rect().center());
    QTest::mousePress(screen, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(pressed.count(), 1);
    QTest::mouseMove(screen, centre + QPoint(distance + 3, 0));
    EXPECT_TRUE(button->isDown());
    QTest::mouseRelease(screen, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_TRUE(watch.drags().isEmpty());
}

// A drag of a line edit that is being typed in ends its edit as a
// focus-out does: nothing is written, the field shows its signal's value
// again and goes on showing the values that come. A press that gave the
// field the focus only now ends no edit (see above).
TEST_F(PanelDrop, DragEndsTheEditOfALineEditBeingTypedIn)
{
    ASSERT_TRUE(open(facesProject)) << messages.texts().join('\n').toStdString();
    root()->setEditMode(true);
    settle();
    QWindow* screen = window.windowHandle();
    ASSERT_NE(screen, nullptr);
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("number")));
    recorder.write(7);
    Plugin_GuiItem_Widget* entry = item("text");
    auto* field = qobject_cast<QLineEdit*>(entry->getInputWidget());
    ASSERT_NE(field, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(field->text(), QStringLiteral("7"));
    const QPoint inField = field->mapTo(&window, QPoint(4, field->height() / 2));
    const int writesBefore = recorder.values.size();

    // A click on the field is the field's: it takes the keys.
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, inField);
    ASSERT_EQ(window.focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("555"));
    ASSERT_TRUE(field->text().contains(QStringLiteral("555")));

    DragWatch watch;
    QTest::mousePress(screen, Qt::LeftButton, Qt::NoModifier, inField);
    QTest::mouseMove(screen, inField + QPoint(QApplication::startDragDistance() + 3, 0));
    QTest::mouseRelease(screen, Qt::LeftButton, Qt::NoModifier,
                        inField + QPoint(QApplication::startDragDistance() + 3, 0));
    QCoreApplication::processEvents();
    ASSERT_EQ(watch.drags().size(), 1);
    ASSERT_EQ(item("text"), entry);
    EXPECT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(window.focusWidget()), nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("7"));
    EXPECT_EQ(recorder.values.size(), writesBefore);
    recorder.write(8);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("8"));
}

// One rule for the controls of every item in edit mode: a press on a field,
// a box or a button that moves past the drag distance drags the item it is
// part of, changes no setting and leaves no control with the keyboard,
// whichever kind of item it is; a click without a move is the control's.
TEST_F(PanelDrop, ItemControlsMoveTheItemInEditMode)
{
    // Besides the controls every item kind shows, the oscilloscope's Run
    // box and Control button, after its other controls.
    std::vector<ItemControl> rows = itemControls();
    rows.insert(rows.begin() + 3,
                {{oscilloscopeWithControls, "runCheckBox"}, {oscilloscopeWithControls, "controlButton"}});
    const int distance = QApplication::startDragDistance();
    QByteArray opened;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.item) + " " + row.control);
        if (opened != row.item) {
            opened = row.item;
            ASSERT_TRUE(open(R"(<signals><var name="reply" type="char"/></signals><layout>)" + opened
                             + R"(</layout><config/>)"))
                << messages.texts().join('\n').toStdString();
            root()->setEditMode(true);
            window.resize(1400, 800);
            settle();
        }
        QWindow* screen = window.windowHandle();
        ASSERT_NE(screen, nullptr);
        Plugin_GuiItem_Widget* subject = item("subject");
        ASSERT_NE(subject, nullptr);
        QWidget* control = controlOf(subject, row.control);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible());
        const QString before = controlState(control);
        const QPoint press = control->mapTo(&window, QPoint(4, control->height() / 2));
        ASSERT_EQ(window.childAt(press), control);
        const QPoint away = press + QPoint(distance + 20, 0);
        DragWatch watch;
        QTest::mousePress(screen, Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseMove(screen, press + QPoint(distance / 2 + 1, 0));
        QTest::mouseMove(screen, away);
        QTest::mouseRelease(screen, Qt::LeftButton, Qt::NoModifier, away);
        QCoreApplication::processEvents();
        ASSERT_EQ(watch.drags().size(), 1);
        EXPECT_EQ(watch.drags().first().source, subject);
        EXPECT_EQ(controlState(control), before);
        EXPECT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(window.focusWidget()), nullptr);
    }

    // A click is the control's: the graph's Run/Stop box toggles, and no
    // drag starts.
    ASSERT_TRUE(open(R"(<signals/><layout><graph id="subject" title="Trend"/></layout><config/>)"));
    root()->setEditMode(true);
    window.resize(1400, 800);
    settle();
    Plugin_GuiItem_Widget* graph = item("subject");
    auto* runStop = qobject_cast<QCheckBox*>(controlOf(graph, "Run/Stop"));
    ASSERT_NE(runStop, nullptr);
    const bool running = runStop->isChecked();
    DragWatch watch;
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      runStop->mapTo(&window, QPoint(4, runStop->height() / 2)));
    QCoreApplication::processEvents();
    EXPECT_EQ(runStop->isChecked(), !running);
    EXPECT_TRUE(watch.drags().isEmpty());
    // So is a click on the oscilloscope's field: it takes the keys.
    ASSERT_TRUE(open(R"(<signals><var name="reply" type="char"/></signals>
      <layout><oscilloscope id="scope" title="Scope" data-in="reply"/></layout><config/>)"));
    root()->setEditMode(true);
    window.resize(1400, 800);
    settle();
    auto* depth = item("scope")->findChild<QLineEdit*>(QStringLiteral("bufferDepthLineEdit"));
    ASSERT_NE(depth, nullptr);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      depth->mapTo(&window, QPoint(4, depth->height() / 2)));
    EXPECT_EQ(window.focusWidget(), depth);
}

// The payload of an item: its text in the file format 2.38, then the
// offset, on Qt's default stream.
TEST_F(PanelDrop, ItemPayloadIsItsTextAndTheOffset)
{
    Plugin_GuiItem_Widget* first = item("first");
    const std::unique_ptr<QMimeData> data = Plugin_GuiItem_Widget::createDragData(first, QPoint(3, -4));
    ASSERT_TRUE(data);
    QByteArray expected;
    QDataStream stream(&expected, QIODevice::WriteOnly);
    stream << first->exportToText(Version(QStringLiteral("2.38"))) << QPoint(3, -4);
    EXPECT_EQ(data->formats(), QStringList(instanceFormat));
    EXPECT_EQ(data->data(instanceFormat).toHex(), expected.toHex());
    EXPECT_FALSE(Plugin_GuiItem_Widget::createDragData(nullptr, QPoint()));
}

// The project root's slots take requests without an item as nothing.
TEST_F(PanelDrop, RootSlotsIgnoreRequestsWithoutAnItem)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<label/>")));
    const QStringList tree = treeOf(panel());
    root()->onSwap(nullptr, document.documentElement(), Version(QStringLiteral("2.38")));
    root()->onAddElement(nullptr, document.documentElement(), Version(QStringLiteral("2.38")), 0);
    root()->onRemoveMe(nullptr);
    EXPECT_EQ(treeOf(panel()), tree);
}

} // namespace

// Widgets bound to signals that hold values, for the moves the help
// describes.
const QByteArray movedProject = R"(
  <signals>
    <var name="level" type="uint16"/><var name="on" type="bit" data-size="1"/>
    <var name="mode" type="uint8" enum="true"><option data="1" value="run"/><option data="2" value="stop"/></var>
    <var name="reading" type="float"/>
  </signals>
  <layout>
    <testContainer id="column" layout="vertical">
      <slider id="knob" title="Level" data-in="level" data-out="level" max="1000"/>
      <checkBox id="check" title="On" data-in="on" data-out="on"/>
      <label id="shown" title="Shown" data-in="level"/>
      <lineEdit id="typed" title="Typed" data-in="level" data-out="level"/>
      <comboBox id="choice" title="Mode" data-in="mode" data-out="mode"/>
      <barGauge id="bar" title="Bar" data-in="reading"/>
      <clockGauge id="clock" title="Clock" data-in="reading"/>
      <label id="last" title="Last"/>
    </testContainer>
  </layout>
  <config/>)";

// A moved widget that only shows its signal shows the signal's current
// value at once, as the help says kind by kind, and writes nothing: no
// signal hears of the move. The values that come next show as before.
TEST_F(PanelDrop, MovedWidgetThatOnlyShowsItsSignalShowsItsValueAtOnce)
{
    QFile page(QStringLiteral(":/help/editorMode.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString help = QString::fromUtf8(page.readAll()).simplified();
    EXPECT_TRUE(help.contains(QStringLiteral(
        "A label, a line edit, a slider, a check box, a combo box, a bar gauge and a clock gauge only show their "
        "signal: one that gets bound to a signal shows the signal's current value at once")));

    ASSERT_TRUE(open(movedProject)) << messages.texts().join('\n').toStdString();
    root()->setEditMode(true);
    settle();
    std::map<std::string, std::unique_ptr<RecordingOwner>> writers;
    for (const char* path : {"level", "on", "mode", "reading"}) {
        writers[path] = std::make_unique<RecordingOwner>();
        ASSERT_TRUE(writers[path]->attach(signal(path))) << path;
    }
    writers["level"]->write(321);
    writers["on"]->write(1);
    writers["mode"]->write(2);
    Signal_Data reading;
    writers["reading"]->out->toSignalData(12.5f, reading);
    writers["reading"]->out->setValue(reading);

    // The item's value as the test reads it: the slider's handle, the
    // others' own texts.
    const auto shownBy = [](Plugin_GuiItem_Widget* widget) {
        if (auto* slider = widget->findChild<QSlider*>("__slider"))
            return QString::number(slider->sliderPosition());
        if (auto* field = widget->findChild<QLineEdit*>("__lineEdit"))
            return field->text();
        return widget->getValue();
    };
    const struct
    {
        const char* id;
        const char* shown;
    } rows[] = {
        {"knob", "321"}, {"check", "true"}, {"shown", "321"}, {"typed", "321"},
        {"choice", "2"}, {"bar", "12.5"},   {"clock", "12.5"},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(waitUntil([&] { return shownBy(item(row.id)) == QLatin1String(row.shown); }))
            << row.id << " shows " << shownBy(item(row.id)).toStdString();
    }
    // A field being typed in shows what is typed until the edit ends.
    auto* typing = item("typed")->findChild<QLineEdit*>("__lineEdit");
    typing->setFocus();
    QTest::keyClicks(typing, QStringLiteral("555"));
    for (auto& writer : writers) {
        writer.second->values.clear();
        writer.second->floats.clear();
        writer.second->byteArrays.clear();
    }

    // Each moved behind the last label; the fixture's drag leaves the
    // original where it was.
    Plugin_GuiItem_Widget* column = item("column");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        Plugin_GuiItem_Widget* original = item(row.id);
        const std::unique_ptr<QMimeData> data = instanceData(original);
        const Drop outcome = dropAt(column, centreOf(item("last"), column) + QPoint(0, 4), data.get());
        ASSERT_TRUE(outcome.accepted);
        ASSERT_EQ(outcome.action, Qt::MoveAction);
        Plugin_GuiItem_Widget* made = nullptr;
        for (Plugin_GuiItem_Widget* child : column->getChildItems()) {
            if (child->objectName() == QLatin1String(row.id) && child != original)
                made = child;
        }
        ASSERT_NE(made, nullptr);
        // At once for the value's item; the slider's handle follows at the
        // next frame.
        EXPECT_TRUE(waitUntil([&] { return shownBy(made) == QLatin1String(row.shown); }))
            << "shows " << shownBy(made).toStdString();
        settle();
        for (auto& writer : writers) {
            EXPECT_EQ(writer.second->values.size() + writer.second->floats.size()
                          + writer.second->byteArrays.size(),
                      0)
                << writer.first;
        }
        // The next value shows as before.
        if (QLatin1String(row.id) == QLatin1String("knob") || QLatin1String(row.id) == QLatin1String("shown")) {
            writers["level"]->write(500);
            EXPECT_TRUE(waitUntil([&] { return shownBy(made) == QLatin1String("500"); }));
            writers["level"]->write(321);
            settle();
            writers["level"]->values.clear();
        }
    }
}

namespace {

// Widgets that only show their signals, bound and unbound, over signals
// that hold values, for every gesture that binds one.
const QByteArray boundProject = R"(
  <signals>
    <var name="level" type="uint16" max="2000"/><var name="on" type="bit" data-size="1"/>
    <var name="mode" type="uint8" enum="true"><option data="1" value="run"/><option data="2" value="stop"/></var>
  </signals>
  <layout>
    <testContainer id="column" layout="vertical">
      <slider id="knob" title="Level" data-in="level" data-out="level" max="2000"/>
      <checkBox id="check" title="On" data-in="on" data-out="on"/>
      <label id="shown" title="Shown" data-in="level"/>
      <slider id="freeKnob" title="Free" max="2000"/>
      <checkBox id="freeCheck" title="Free"/>
      <label id="freeLabel" title="Free"/>
      <label id="last" title="Last"/>
    </testContainer>
  </layout>
  <config/>)";

} // namespace

// However a widget that only shows its signal gets bound (a Ctrl copy, a
// signal dragged onto it with the right button, a kind put in its place, a
// signal dropped from the browser), it shows the signal's current value at
// once and writes nothing; a copied slider steps on from that value.
TEST_F(PanelDrop, WidgetBoundByAnyGestureShowsItsSignalAtOnce)
{
    QFile page(QStringLiteral(":/help/editorMode.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString help = QString::fromUtf8(page.readAll()).simplified();
    EXPECT_TRUE(help.contains(QStringLiteral(
        "one that gets bound to a signal shows the signal's current value at once, read from the signal as when it "
        "changes, and nothing is written to any signal. That holds for a moved one, a copy made with Ctrl, one "
        "bound by a signal dragged onto it with the right mouse button, one that takes another's place, one made "
        "by dropping a signal from the browser box, and one whose signal is typed or chosen in the property "
        "box.")));

    ASSERT_TRUE(open(boundProject)) << messages.texts().join('\n').toStdString();
    root()->setEditMode(true);
    settle();
    std::map<std::string, std::unique_ptr<RecordingOwner>> writers;
    for (const char* path : {"level", "on", "mode"}) {
        writers[path] = std::make_unique<RecordingOwner>();
        ASSERT_TRUE(writers[path]->attach(signal(path))) << path;
    }
    writers["level"]->write(1500);
    writers["on"]->write(1);
    writers["mode"]->write(2);
    settle();
    const auto shownBy = [](Plugin_GuiItem_Widget* widget) {
        if (auto* slider = widget->findChild<QSlider*>("__slider"))
            return QString::number(slider->sliderPosition());
        if (auto* field = widget->findChild<QLineEdit*>("__lineEdit"))
            return field->text();
        return widget->getValue();
    };
    for (const char* id : {"knob", "shown"})
        ASSERT_TRUE(waitUntil([&] { return shownBy(item(id)) == QLatin1String("1500"); })) << id;
    ASSERT_TRUE(waitUntil([&] { return shownBy(item("check")) == QLatin1String("true"); }));
    for (auto& writer : writers)
        writer.second->values.clear();

    Plugin_GuiItem_Widget* column = item("column");
    const auto newChild = [&](const QList<Plugin_GuiItem_Widget*>& before) -> Plugin_GuiItem_Widget* {
        for (Plugin_GuiItem_Widget* child : column->getChildItems()) {
            if (!before.contains(child))
                return child;
        }
        return nullptr;
    };
    const auto childAt = [&](int index) { return childOf("column", index); };
    const std::unique_ptr<QMimeData> level = signalData("level");
    const std::unique_ptr<QMimeData> on = signalData("on");
    const std::unique_ptr<QMimeData> mode = signalData("mode");
    const std::unique_ptr<QMimeData> sliderKind = templateData("slider");
    const std::unique_ptr<QMimeData> labelKind = templateData("label");
    const std::unique_ptr<QMimeData> checkKind = templateData("checkBox");
    // The originals, by pointer: a copy may take the same id.
    Plugin_GuiItem_Widget* const knob = item("knob");
    Plugin_GuiItem_Widget* const check = item("check");
    Plugin_GuiItem_Widget* const shown = item("shown");
    QPointer<Plugin_GuiItem_Widget> copiedSlider;
    // Each gesture answers the widget it bound.
    const struct
    {
        const char* name;
        std::function<Plugin_GuiItem_Widget*()> gesture;
        const char* shown;
    } cases[] = {
        {"a Ctrl copy of a slider",
         [&] {
             const auto before = column->getChildItems();
             const std::unique_ptr<QMimeData> data = instanceData(knob);
             dropAt(column, centreOf(item("last"), column) + QPoint(0, 4), data.get(), Qt::LeftButton,
                    Qt::ControlModifier, Qt::CopyAction);
             copiedSlider = newChild(before);
             return copiedSlider.data();
         },
         "1500"},
        {"a Ctrl copy of a check box",
         [&] {
             const auto before = column->getChildItems();
             const std::unique_ptr<QMimeData> data = instanceData(check);
             dropAt(column, centreOf(item("last"), column) + QPoint(0, 4), data.get(), Qt::LeftButton,
                    Qt::ControlModifier, Qt::CopyAction);
             return newChild(before);
         },
         "true"},
        {"a Ctrl copy of a label",
         [&] {
             const auto before = column->getChildItems();
             const std::unique_ptr<QMimeData> data = instanceData(shown);
             dropAt(column, centreOf(item("last"), column) + QPoint(0, 4), data.get(), Qt::LeftButton,
                    Qt::ControlModifier, Qt::CopyAction);
             return newChild(before);
         },
         "1500"},
        {"a slider bound by a right-button signal",
         [&] {
             dropAt(column, centreOf(item("freeKnob"), column), level.get(), Qt::RightButton, Qt::ControlModifier,
                    Qt::CopyAction);
             return item("freeKnob");
         },
         "1500"},
        {"a check box bound by a right-button signal",
         [&] {
             dropAt(column, centreOf(item("freeCheck"), column), on.get(), Qt::RightButton, Qt::NoModifier,
                    Qt::CopyAction);
             return item("freeCheck");
         },
         "true"},
        {"a label bound by a right-button signal",
         [&] {
             dropAt(column, centreOf(item("freeLabel"), column), level.get(), Qt::RightButton, Qt::ShiftModifier,
                    Qt::CopyAction);
             return item("freeLabel");
         },
         "1500"},
        {"a slider in a label's place",
         [&] {
             const int index = column->indexOfTreeItemChild(shown);
             dropAt(column, centreOf(shown, column), sliderKind.get(), Qt::RightButton, Qt::NoModifier,
                    Qt::CopyAction);
             runPostedEvents();
             return childAt(index);
         },
         "1500"},
        {"a label in a slider's place",
         [&] {
             const int index = column->indexOfTreeItemChild(knob);
             dropAt(column, centreOf(knob, column), labelKind.get(), Qt::RightButton, Qt::NoModifier,
                    Qt::CopyAction);
             runPostedEvents();
             return childAt(index);
         },
         "1500"},
        {"a check box in a check box's place",
         [&] {
             const int index = column->indexOfTreeItemChild(check);
             dropAt(column, centreOf(check, column), checkKind.get(), Qt::RightButton, Qt::NoModifier,
                    Qt::CopyAction);
             runPostedEvents();
             return childAt(index);
         },
         "true"},
        {"a check box made from the browser",
         [&] {
             const auto before = column->getChildItems();
             dropAt(column, centreOf(item("last"), column) + QPoint(0, 4), on.get(), Qt::LeftButton,
                    Qt::NoModifier, Qt::CopyAction);
             return newChild(before);
         },
         "true"},
        {"a line edit made from the browser",
         [&] {
             const auto before = column->getChildItems();
             dropAt(column, centreOf(item("last"), column) + QPoint(0, 4), level.get(), Qt::LeftButton,
                    Qt::NoModifier, Qt::CopyAction);
             return newChild(before);
         },
         "1500"},
        {"a combo box made from the browser",
         [&] {
             const auto before = column->getChildItems();
             dropAt(column, centreOf(item("last"), column) + QPoint(0, 4), mode.get(), Qt::LeftButton,
                    Qt::NoModifier, Qt::CopyAction);
             return newChild(before);
         },
         "2"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QPointer<Plugin_GuiItem_Widget> made = row.gesture();
        settle();
        ASSERT_FALSE(made.isNull());
        EXPECT_TRUE(waitUntil([&] { return made && shownBy(made) == QLatin1String(row.shown); }))
            << "shows " << (made ? shownBy(made).toStdString() : std::string("nothing"));
        settle();
        for (auto& writer : writers)
            EXPECT_TRUE(writer.second->values.isEmpty()) << writer.first;
    }

    // One wheel notch over the copied slider steps from the value it shows.
    ASSERT_FALSE(copiedSlider.isNull());
    root()->setEditMode(false);
    settle();
    auto* handle = copiedSlider->findChild<QSlider*>("__slider");
    ASSERT_NE(handle, nullptr);
    const QPoint at = handle->rect().center();
    QWheelEvent notch(at, handle->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(handle, &notch);
    ASSERT_TRUE(waitUntil([&] { return !writers["level"]->values.isEmpty(); }));
    EXPECT_EQ(writers["level"]->values.first(), quint64(1500 + QApplication::wheelScrollLines()));
}
