// The browser box over whole projects in a workbench: the sections of its
// selector, its context menu and the actions it offers, and the signal
// chooser, with the nested loops of the menu and the chooser.
#include "ScriptProject.h"

#include "AbstractTreeItem_PropertyEditor.h"
#include "BrowserBox.h"
#include "BrowserBoxModelFilter.h"
#include "BrowserTreeModel.h"
#include "BrowserTreeModelItem.h"
#include "DragWatch.h"
#include "PropertyBox.h"
#include "SignalFixtures.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

const QByteArray browsedProject = R"(
  <signals>
    <var name="motor" type="group">
      <var name="speed" type="uint16"/>
      <var name="torque" type="sint16"/>
    </var>
    <var name="ro" type="uint8" access="read-only"/>
  </signals>
  <layout>
    <testContainer id="scoped"><testDisplay id="inner" data-in="motor.speed"/></testContainer>
    <testContainer id="box"><testDisplay id="shown" data-in="ro"/></testContainer>
  </layout>
  <interface>
    <port plugin="PCom_Loopback::loopbackId"/>
    <messages>
      <message id="0x100" dir="tx" length="2"><field name="motor.speed" bit-pos="0"/></message>
    </messages>
  </interface>
  <protocolEngine><protocol plugin="PProtocol_Test::test"/></protocolEngine>
  <config/>)";

const QByteArray otherProject = R"(<signals><var name="y" type="uint8"/></signals><layout/><config/>)";

// How a row is named in expectations: signals by their scope path, GUI
// items by their id, everything else by its element's tag.
QString label(AbstractTreeItem* item)
{
    if (!item)
        return QStringLiteral("<none>");
    auto* signal = dynamic_cast<DataItem*>(item);
    if (signal && !dynamic_cast<DataItemPool*>(signal))
        return signal->getTreeItemScopePath();
    auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item);
    if (widget && !widget->objectName().isEmpty())
        return widget->objectName();
    return item->getElementName();
}

AbstractTreeItem* itemAt(const QModelIndex& index)
{
    return index.data(BrowserTreeModelItem::ObjectPointerRole).value<AbstractTreeItem*>();
}

// Every row of the model below parent, depth first, as "parent/child".
void collectRows(const QAbstractItemModel* model, const QModelIndex& parent, const QString& prefix,
                 QStringList& rows)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const QString name = prefix + label(itemAt(index));
        rows << name;
        collectRows(model, index, name + '/', rows);
    }
}

// The kinds of the item's children, in order.
QStringList childKinds(const AbstractTreeItem* item)
{
    QStringList kinds;
    for (int index = 0; index < item->getTreeItemChildCount(); ++index)
        kinds << item->getTreeItemChildAt(index)->getObjectType();
    return kinds;
}

QStringList rowsOf(const QAbstractItemModel* model)
{
    QStringList rows;
    collectRows(model, QModelIndex(), QString(), rows);
    return rows;
}

// "Add child/uint8": the entry of that text, in the submenu of that title.
QAction* entry(QMenu* menu, const QString& path)
{
    QAction* found = nullptr;
    for (const QString& text : path.split('/')) {
        if (!menu)
            return nullptr;
        found = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == text)
                found = action;
        menu = found ? found->menu() : nullptr;
    }
    return found;
}

// The menu's entries, "-" before a disabled one.
QStringList entries(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text();
    return texts;
}

class BrowserBoxTest : public ScriptProject
{
public:
    void SetUp() override
    {
        ScriptProject::SetUp();
        box = window.findChild<BrowserBox*>(QStringLiteral("__browserBox"));
        ASSERT_NE(box, nullptr);
        // Rows follow the loading project and every change the box makes.
        tester = std::make_unique<QAbstractItemModelTester>(box->getFilter(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        window.show();
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitLimitMs));
        ASSERT_TRUE(writeFile(path("b.Kavrio"), projectText(otherProject)));
        ASSERT_TRUE(open(browsedProject, "a.Kavrio")) << messages.texts().join('\n').toStdString();
        tree()->expandAll();
    }

    void TearDown() override
    {
        tester.reset();
        ScriptProject::TearDown();
    }

    QTreeView* tree() const { return box->getTreeView(); }
    BrowserBoxModelFilter* filter() const { return box->getFilter(); }
    PropertyBox* propertyBox() const { return window.findChild<PropertyBox*>(); }

    // The item of the row with that label (see label()), shown or not.
    AbstractTreeItem* labelled(const QString& name) const
    {
        const QAbstractItemModel* model = root()->model;
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                AbstractTreeItem* item = itemAt(index);
                if (label(item) == name)
                    return item;
                pending << index;
            }
        }
        return nullptr;
    }

    QModelIndex rowOf(AbstractTreeItem* item) const
    {
        return filter()->mapFromSource(root()->model->findIndex(item, true));
    }

    QString currentLabel() const
    {
        const QModelIndex current = tree()->currentIndex();
        return current.isValid() ? label(itemAt(current)) : QString();
    }

    QStringList selectedLabels() const
    {
        QStringList names;
        for (const QModelIndex& index : tree()->selectionModel()->selectedRows())
            names << label(itemAt(index));
        return names;
    }

    void selectSection(const QString& text)
    {
        box->getViewSelector()->setCurrentIndex(box->getViewSelector()->findText(text));
    }

    // Right-clicks the row of the item (the empty area below the rows for
    // null) and runs inMenu inside the menu's loop; the menu is closed after
    // it unless an entry was triggered. False when no menu showed.
    bool rightClick(AbstractTreeItem* item, const std::function<void(QMenu*)>& inMenu)
    {
        QPoint point;
        if (item) {
            const QModelIndex row = rowOf(item);
            tree()->scrollTo(row);
            point = tree()->visualRect(row).center();
        } else {
            tree()->collapseAll();
            point = QPoint(5, tree()->viewport()->height() - 5);
            EXPECT_FALSE(tree()->indexAt(point).isValid());
        }
        bool shown = false;
        QTimer inLoop;
        inLoop.setSingleShot(true);
        QObject::connect(&inLoop, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            shown = menu != nullptr;
            if (!menu)
                return;
            inMenu(menu);
            menu->close();
        });
        inLoop.start(0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, tree()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(tree()->viewport(), &event);
        return shown;
    }

    // Opens the chooser for the item's "data-in" as the property box asks
    // for it and runs inLoop inside the dialog's loop; the dialog is
    // cancelled after it unless inLoop ended it. False when it did not show.
    bool choose(AbstractTreeItem* pool, const std::function<void(QDialog*)>& inLoop)
    {
        bool shown = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            shown = dialog && dialog == box->getSelectDialog();
            if (!dialog)
                return;
            inLoop(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        timer.start(0);
        emit propertyBox()->sigSelectSignal(pool, pool->kavrioProperty(QStringLiteral("data-in")));
        return shown;
    }

    void makeCurrent(const QString& name) { tree()->setCurrentIndex(rowOf(labelled(name))); }

    BrowserBox* box = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// --- Sections and columns ---------------------------------------------------------

// Each section shows its own subtree. A GUI item that is a scope root of its
// own (as the mux/demux item is) is no part of the layout's section; the
// interface keeps its message handler, a scope root of its own kind.
TEST_F(BrowserBoxTest, EachSectionShowsItsRowsAndTheTreeItsFourColumns)
{
    QComboBox* selector = box->getViewSelector();
    QStringList offered;
    for (int index = 0; index < selector->count(); ++index)
        offered << selector->itemText(index) + '=' + selector->itemData(index).toString();
    EXPECT_EQ(offered,
              QStringList({"Signal=1", "Layout=2", "Interface=3", "Protocol=4", "Configuration=5", "All=0"}));
    EXPECT_EQ(selector->currentText(), "All");

    QStringList headers;
    for (int column = 0; column < filter()->columnCount(); ++column)
        headers << filter()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"Path", "Object", "Title", "Update"}));
    EXPECT_EQ(root()->model->columnCount(), 6);

    auto* scoped = item("scoped");
    ASSERT_NE(scoped, nullptr);
    scoped->setTreeItemScopeRoot(true);
    const struct
    {
        const char* section;
        QStringList rows;
    } sections[] = {
        {"Signal",
         {"signals", "signals/motor", "signals/motor/motor.speed", "signals/motor/motor.torque", "signals/ro"}},
        {"Layout", {"layout", "layout/box", "layout/box/shown"}},
        {"Interface",
         {"interface", "interface/port", "interface/messages", "interface/messages/message",
          "interface/messages/message/field"}},
        {"Protocol", {"protocolEngine", "protocolEngine/protocol"}},
        {"Configuration", {"config"}},
        {"All", rowsOf(root()->model)},
    };
    for (const auto& section : sections) {
        SCOPED_TRACE(section.section);
        selectSection(section.section);
        EXPECT_EQ(filter()->getViewMode(), selector->currentData().toUInt());
        EXPECT_EQ(rowsOf(filter()), section.rows);
    }
    EXPECT_EQ(rowsOf(filter()).size(), 18);

    filter()->setViewMode(6);
    EXPECT_EQ(filter()->rowCount(), 0);
    scoped->setTreeItemScopeRoot(false);
}

// The help says what the box shows, each of its columns, and where signal
// values are shown and typed instead: on the panel's items, not in a cell of
// the box.
TEST_F(BrowserBoxTest, HelpNamesItsColumnsAndWhereValuesAre)
{
    QFile page(QStringLiteral(":/help/browserBox.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll()).simplified().toLower();
    for (int column = 0; column < filter()->columnCount(); ++column) {
        const QString header = filter()->headerData(column, Qt::Horizontal).toString().toLower();
        EXPECT_TRUE(text.contains(header)) << header.toStdString();
    }
    // The first paragraph describes the box itself: no values there.
    const QString box = text.section(QStringLiteral("</p>"), 0, 0);
    EXPECT_FALSE(box.contains(QStringLiteral("value"))) << box.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("the browser box shows no signal values and takes none")));
    EXPECT_TRUE(text.contains(QStringLiteral("a value typed into its value cell writes the signal")));
    EXPECT_TRUE(text.contains(QStringLiteral("type a value into a line edit and press return")));
}

// --- Context menu -----------------------------------------------------------------

// What the menu offers follows the row: the empty area is the project's (no
// "Remove"), a managed item is not removed, the project root never offers to
// remove all its children, and signal subtrees switch their live values.
TEST_F(BrowserBoxTest, ContextMenuOffersWhatTheRowAllows)
{
    const QStringList updates{"Enable all model value update", "Disable all model value update"};
    const QStringList inserts{"Insert before", "Insert after"};
    const QStringList container = QStringList{"Add child"} + inserts + QStringList{"Remove", "Remove all childs"};
    const struct
    {
        const char* target;
        QStringList offered;
    } cases[] = {
        {"", {"Add child"}},
        {"signals", QStringList{"Add child"} + inserts + QStringList{"-Remove", "Remove all childs"} + updates},
        {"motor", container + updates},
        {"motor.speed", inserts + QStringList{"Remove"}},
        {"config", inserts + QStringList{"-Remove"}},
        {"box", container},
        {"messages", container},
        {"field", inserts + QStringList{"Remove"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        AbstractTreeItem* item = *c.target ? labelled(c.target) : nullptr;
        QStringList offered;
        ASSERT_TRUE(rightClick(item, [&](QMenu* menu) { offered = entries(menu); }));
        EXPECT_EQ(offered, c.offered);
        // The clicked row is the current and selected one; the empty area
        // leaves none.
        EXPECT_EQ(currentLabel(), item ? label(item) : QString());
        EXPECT_EQ(selectedLabels(), item ? QStringList(label(item)) : QStringList());
        tree()->expandAll();
    }

    // The project's entries: one per section kind, enabled where the project
    // takes another one, each carrying its template's element.
    ASSERT_TRUE(rightClick(nullptr, [&](QMenu* menu) {
        QAction* add = entry(menu, "Add child");
        ASSERT_TRUE(add && add->menu());
        EXPECT_EQ(entries(add->menu()),
                  QStringList({"-signals", "-layout", "-interface", "protocolEngine", "-config"}));
        QAction* engine = entry(menu, "Add child/protocolEngine");
        EXPECT_EQ(engine->statusTip(), "Insert protocolEngine");
        EXPECT_TRUE(engine->data().toString().startsWith("<protocolEngine")) << engine->data().toString().toStdString();
    }));
}

// X11 asks for the context menu at a right press. The menu waits for the
// release, so that the press may drag a signal instead: a right click opens
// it for the clicked row, a right press that moves past the drag distance
// drags the row and opens none. The presses reach the window, which asks
// for the menu as the platform says, as a user's do.
TEST_F(BrowserBoxTest, RightPressOpensTheMenuAtTheReleaseOrDragsTheRow)
{
    QWindow* screen = window.windowHandle();
    ASSERT_NE(screen, nullptr);
    const QModelIndex row = rowOf(labelled("motor.speed"));
    tree()->scrollTo(row);
    const QPoint point = tree()->visualRect(row).center();
    auto at = [&](QPoint offset) { return tree()->viewport()->mapTo(&window, point + offset); };
    // Every menu that shows is closed at once, its entries kept.
    QList<QStringList> menus;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menus << entries(menu);
            menu->close();
        }
    });
    closer.start(5);

    makeCurrent("motor");
    QTest::mousePress(screen, Qt::RightButton, Qt::NoModifier, at(QPoint()));
    // Whatever the press queued has run.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(menus.isEmpty());
    QTest::mouseRelease(screen, Qt::RightButton, Qt::NoModifier, at(QPoint()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menus.isEmpty(); }, 30000));
    EXPECT_EQ(menus.first(), QStringList({"Insert before", "Insert after", "Remove"}));
    EXPECT_EQ(currentLabel(), "motor.speed");

    menus.clear();
    makeCurrent("motor");
    DragWatch watch;
    const int distance = QApplication::startDragDistance();
    QTest::mousePress(screen, Qt::RightButton, Qt::NoModifier, at(QPoint()));
    for (int step = 1; step <= 3; ++step)
        QTest::mouseMove(screen, at(QPoint(0, step * distance)));
    QTest::mouseRelease(screen, Qt::RightButton, Qt::NoModifier, at(QPoint(0, 3 * distance)));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(menus.isEmpty());
    ASSERT_EQ(watch.drags().size(), 1);
    EXPECT_EQ(watch.drags().first().source, tree());
    EXPECT_EQ(watch.drags().first().formats, QStringList("application/kavrio-signal"));
}

// A right press never changes the selection, whatever key is held before
// it and whether or not its row is selected: past the drag distance it
// drags the signal under the pointer (the payload the model makes for that
// row), so that every modifier's binding is reachable. A left press still
// selects as ever.
TEST_F(BrowserBoxTest, RightPressDragsTheRowUnderItAndNeverSelects)
{
    QWindow* screen = window.windowHandle();
    ASSERT_NE(screen, nullptr);
    const int distance = QApplication::startDragDistance();
    const struct
    {
        const char* title;
        Qt::KeyboardModifiers keys;
        // The row that is current and selected before the press.
        const char* selected;
    } rows[] = {
        {"none, row selected", Qt::NoModifier, "motor.speed"},
        {"Ctrl, row selected", Qt::ControlModifier, "motor.speed"},
        {"Shift, row selected", Qt::ShiftModifier, "motor.speed"},
        {"Alt, row selected", Qt::AltModifier, "motor.speed"},
        {"Ctrl, another row selected", Qt::ControlModifier, "motor"},
        {"Shift, another row selected", Qt::ShiftModifier, "motor"},
        {"none, another row selected", Qt::NoModifier, "motor"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        tree()->selectionModel()->setCurrentIndex(rowOf(labelled(row.selected)),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QStringList selectedBefore = selectedLabels();
        ASSERT_EQ(selectedBefore, QStringList(row.selected));
        const QModelIndex speed = rowOf(labelled("motor.speed"));
        tree()->scrollTo(speed);
        const QPoint point = tree()->visualRect(speed).center();
        auto at = [&](QPoint offset) { return tree()->viewport()->mapTo(&window, point + offset); };
        DragWatch watch;

        QTest::mousePress(screen, Qt::RightButton, row.keys, at(QPoint()));
        EXPECT_EQ(selectedLabels(), selectedBefore);
        EXPECT_EQ(currentLabel(), row.selected);
        for (int step = 1; step <= 3; ++step)
            QTest::mouseMove(screen, at(QPoint(0, step * distance)));
        QTest::mouseRelease(screen, Qt::RightButton, row.keys, at(QPoint(0, 3 * distance)));
        QCoreApplication::processEvents();

        ASSERT_EQ(watch.drags().size(), 1);
        EXPECT_EQ(watch.drags().first().source, tree());
        const std::unique_ptr<QMimeData> expected(root()->model->mimeData({root()->model->findIndex(
            labelled("motor.speed"), true)}));
        EXPECT_EQ(watch.drags().first().payload, expected->data(QStringLiteral("application/kavrio-signal")));
        EXPECT_EQ(selectedLabels(), selectedBefore);
        EXPECT_EQ(currentLabel(), row.selected);
    }

    // Ctrl with the left button still takes a selected row out.
    makeCurrent("motor.speed");
    const QModelIndex speed = rowOf(labelled("motor.speed"));
    QTest::mouseClick(screen, Qt::LeftButton, Qt::ControlModifier,
                      tree()->viewport()->mapTo(&window, tree()->visualRect(speed).center()));
    EXPECT_EQ(selectedLabels(), QStringList());
}

struct MenuActionCase
{
    const char* name;
    // The label of the right-clicked row; empty for the area below the rows.
    const char* target;
    const char* entry;
    // The item whose children the entry changes, and their kinds afterwards.
    const char* parent;
    QStringList kinds;
    // The position among them of the new item, which becomes the current
    // and only selected row; -1 when none is made.
    int made;
};

void PrintTo(const MenuActionCase& c, std::ostream* out)
{
    *out << c.name;
}

const MenuActionCase menuActionCases[] = {
    {"InsertAfterTheLastChildAppends", "motor.torque", "Insert after/uint8", "motor", {"uint16", "sint16", "uint8"}, 2},
    {"InsertBeforeGoesInFront", "motor.speed", "Insert before/float", "motor", {"float", "uint16", "sint16"}, 0},
    {"AddChildAppends", "motor", "Add child/bit", "motor", {"uint16", "sint16", "bit"}, 2},
    {"AddChildOfTheProject", "", "Add child/protocolEngine", "",
     {"signals", "layout", "interface", "protocolEngine", "config", "protocolEngine"}, 5},
    {"InsertAfterAGuiItem", "shown", "Insert after/testDisplay", "box", {"testDisplay", "testDisplay"}, 1},
    {"Remove", "ro", "Remove", "signals", {"group"}, -1},
    {"RemoveAllChilds", "motor", "Remove all childs", "motor", {}, -1},
    {"RemoveAllMessages", "messages", "Remove all childs", "messages", {}, -1},
};

class BrowserBoxMenuAction : public BrowserBoxTest, public ::testing::WithParamInterface<MenuActionCase>
{
};

// Each entry acts on the row it was opened for; what it makes becomes the
// current row, and the filter's rows follow (its model tester watches).
TEST_P(BrowserBoxMenuAction, EntryChangesTheTreeAndSelectsWhatItMade)
{
    const MenuActionCase& c = GetParam();
    AbstractTreeItem* target = *c.target ? labelled(c.target) : nullptr;
    AbstractTreeItem* parent = *c.parent ? labelled(c.parent) : root();
    ASSERT_TRUE(parent);
    ASSERT_TRUE(rightClick(target, [&](QMenu* menu) {
        QAction* action = entry(menu, c.entry);
        ASSERT_TRUE(action && action->isEnabled());
        action->trigger();
    }));
    EXPECT_EQ(childKinds(parent), c.kinds);
    if (c.made >= 0) {
        AbstractTreeItem* made = parent->getTreeItemChildAt(c.made);
        EXPECT_EQ(tree()->currentIndex(), rowOf(made));
        EXPECT_EQ(selectedLabels(), QStringList(label(made)));
    }
    EXPECT_EQ(rowsOf(filter()), rowsOf(root()->model));
}

INSTANTIATE_TEST_SUITE_P(Entries, BrowserBoxMenuAction, ::testing::ValuesIn(menuActionCases),
                         [](const ::testing::TestParamInfo<MenuActionCase>& info) { return info.param.name; });

// "model-update-value-enabled" of a signal subtree, switched from its menu.
TEST_F(BrowserBoxTest, LiveValueUpdateSwitchesForTheWholeSubtree)
{
    const auto updating = [this] {
        QStringList on;
        for (const char* name : {"motor", "motor.speed", "motor.torque", "ro"})
            if (signal(name)->getKavrioProperty("model-update-value-enabled").toBool())
                on << name;
        return on;
    };
    ASSERT_TRUE(rightClick(labelled("motor"),
                           [](QMenu* menu) { entry(menu, "Enable all model value update")->trigger(); }));
    EXPECT_EQ(updating(), QStringList({"motor", "motor.speed", "motor.torque"}));
    ASSERT_TRUE(rightClick(labelled("signals"),
                           [](QMenu* menu) { entry(menu, "Disable all model value update")->trigger(); }));
    EXPECT_EQ(updating(), QStringList());

    // Called otherwise than from an entry, they do nothing.
    makeCurrent("motor");
    box->enableModelValueUpdate();
    EXPECT_EQ(updating(), QStringList());
}

// Without a current row the box removes nothing: the project root stands in
// for no row, and it has no parent to remove it from, nor may it lose all its
// sections. Called directly, without the menu, its rules hold as well.
TEST_F(BrowserBoxTest, RemovingWithoutARemovableCurrentRowLeavesTheProjectAlone)
{
    const QStringList before = rowsOf(root()->model);
    ASSERT_TRUE(rightClick(nullptr, [](QMenu*) {}));
    ASSERT_FALSE(tree()->currentIndex().isValid());
    box->removeRow();
    box->onRemoveAll();
    EXPECT_EQ(rowsOf(root()->model), before);

    // Managed items stay.
    for (const char* name : {"signals", "config"}) {
        makeCurrent(name);
        box->removeRow();
    }
    EXPECT_EQ(rowsOf(root()->model), before);
}

// The menu's row goes while the menu is open (a script, a match event, the
// panel): no other row becomes current in its place, and its entries do
// nothing then.
TEST_F(BrowserBoxTest, EntriesOfAMenuWhoseRowWentAwayDoNothing)
{
    Watchdog watchdog("menu of a removed row");
    ASSERT_TRUE(rightClick(labelled("ro"), [&](QMenu* menu) {
        root()->dataItemPool->deleteTreeItemChild(signal("ro"));
        EXPECT_EQ(currentLabel(), QString());
        entry(menu, "Remove")->trigger();
        entry(menu, "Insert after/uint8")->trigger();
        entry(menu, "Insert before/group")->trigger();
    }));
    EXPECT_EQ(childKinds(root()->dataItemPool), QStringList({"group"}));
    EXPECT_EQ(childKinds(signal("motor")), QStringList({"uint16", "sint16"}));
}

// A template whose element makes no item (an unknown kind, text that is no
// XML) adds nothing and leaves the clicked row current.
TEST_F(BrowserBoxTest, TemplateThatDoesNotImportSelectsNothing)
{
    ASSERT_TRUE(rightClick(labelled("motor"), [&](QMenu* menu) {
        for (const char* text : {R"(<var name="x" type="noSuchType"/>)", "<var name="}) {
            QAction* add = entry(menu, "Add child/uint8");
            add->setData(QString::fromLatin1(text));
            add->trigger();
        }
    }));
    EXPECT_EQ(childKinds(signal("motor")), QStringList({"uint16", "sint16"}));
    EXPECT_EQ(currentLabel(), "motor");
    EXPECT_EQ(selectedLabels(), QStringList({"motor"}));
}

// A project asked for while the menu is open waits for the menu: the entry
// still acts on the project it was opened on, and the other project opens
// once the menu is gone.
TEST_F(BrowserBoxTest, ProjectAskedForInsideTheMenuOpensAfterIt)
{
    Watchdog watchdog("menu and a queued load");
    QString pathInMenu;
    ASSERT_TRUE(rightClick(labelled("motor"), [&](QMenu* menu) {
        root()->executeScript("{openProject:" + path("b.Kavrio") + "}");
        QCoreApplication::processEvents();
        pathInMenu = map->path();
        entry(menu, "Add child/uint8")->trigger();
    }));
    EXPECT_EQ(pathInMenu, path("a.Kavrio"));
    EXPECT_EQ(childKinds(signal("motor")), QStringList({"uint16", "sint16", "uint8"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return map->path() == path("b.Kavrio"); }, waitLimitMs)) << map->path().toStdString();
    EXPECT_EQ(rowsOf(filter()), QStringList({"signals", "signals/y", "layout", "config"}));
}

// --- Signal chooser ---------------------------------------------------------------

struct ChooserCase
{
    const char* name;
    // The selector's entry and the dock's current row before the chooser.
    const char* section;
    const char* currentBefore;
    // The display's "data-in" before, and the row current as the dialog shows.
    const char* held;
    const char* preselected;
    // What the user does in the dialog.
    std::function<void(BrowserBoxTest&, QDialog*)> act;
    const char* written;
};

void PrintTo(const ChooserCase& c, std::ostream* out)
{
    *out << c.name;
}

const ChooserCase chooserCases[] = {
    {"CancelWritesNothing", "Layout", "", "motor.torque", "motor.torque",
     [](BrowserBoxTest& test, QDialog* dialog) {
         test.makeCurrent("motor");
         dialog->reject();
     },
     "motor.torque"},
    {"OkOnAGroupWritesItsPath", "Layout", "", "ro", "ro",
     [](BrowserBoxTest& test, QDialog* dialog) {
         test.makeCurrent("motor");
         dialog->accept();
     },
     "motor"},
    {"OkOnTheSignalRootWritesNothing", "Interface", "", "ro", "ro",
     [](BrowserBoxTest& test, QDialog* dialog) {
         test.makeCurrent("signals");
         dialog->accept();
     },
     "ro"},
    {"OkWithoutARowWritesNothing", "Layout", "", "", "", [](BrowserBoxTest&, QDialog* dialog) { dialog->accept(); },
     ""},
    {"PathNamingNoSignalKeepsTheCurrentRow", "All", "motor.speed", "nosuch", "motor.speed",
     [](BrowserBoxTest&, QDialog* dialog) { dialog->accept(); }, "motor.speed"},
    {"DoubleClickChooses", "Signal", "", "", "",
     [](BrowserBoxTest& test, QDialog*) {
         const QModelIndex row = test.rowOf(test.labelled("motor.torque"));
         test.tree()->scrollTo(row);
         const QPoint point = test.tree()->visualRect(row).center();
         QTest::mouseClick(test.tree()->viewport(), Qt::LeftButton, {}, point);
         QTest::mouseDClick(test.tree()->viewport(), Qt::LeftButton, {}, point);
     },
     "motor.torque"},
};

class BrowserBoxChooser : public BrowserBoxTest, public ::testing::WithParamInterface<ChooserCase>
{
};

// The chooser shows the signals only, with the held signal current; rows
// browsed in it do not reach the property box; afterwards the tree is back
// in the dock with the section it showed before, and selecting rows shows
// their items again.
TEST_P(BrowserBoxChooser, ChoosesASignalGroupOrDeviceAndRestoresTheDock)
{
    Watchdog watchdog("chooser");
    const ChooserCase& c = GetParam();
    Plugin_GuiItem_Widget* display = item("shown");
    ASSERT_NE(display, nullptr);
    display->setKavrioProperty("data-in", QString::fromLatin1(c.held));
    selectSection(c.section);
    if (*c.currentBefore)
        makeCurrent(c.currentBefore);
    QSignalSpy editing(root(), &ConfigHandler::startEditProperty);
    editing.clear();

    QString preselected = "<not shown>";
    QString section;
    bool selectorEnabled = true;
    ASSERT_TRUE(choose(display, [&](QDialog* dialog) {
        preselected = currentLabel();
        section = box->getViewSelector()->currentText();
        selectorEnabled = box->getViewSelector()->isEnabled();
        EXPECT_TRUE(dialog->isAncestorOf(tree()));
        EXPECT_EQ(rowsOf(filter()).first(), "signals");
        c.act(*this, dialog);
    }));
    EXPECT_EQ(preselected, c.preselected);
    EXPECT_EQ(section, "Signal");
    EXPECT_FALSE(selectorEnabled);
    EXPECT_EQ(editing.count(), 0);
    EXPECT_EQ(display->getKavrioProperty("data-in").toString(), c.written);

    EXPECT_TRUE(box->isAncestorOf(tree()));
    EXPECT_EQ(box->getViewSelector()->currentText(), c.section);
    EXPECT_TRUE(box->getViewSelector()->isEnabled());
    EXPECT_FALSE(box->getSelectDialog()->isVisible());
    selectSection("All");
    makeCurrent("ro");
    EXPECT_EQ(editing.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Choices, BrowserBoxChooser, ::testing::ValuesIn(chooserCases),
                         [](const ::testing::TestParamInfo<ChooserCase>& info) { return info.param.name; });

// A signal chosen for an item that only shows its signal is shown at once,
// and nothing is written to it.
TEST_F(BrowserBoxTest, ChosenSignalIsShownAtOnceByAnItemThatOnlyShowsIt)
{
    ASSERT_TRUE(open(R"(<signals><var name="level" type="uint16"/></signals>
                        <layout><testContainer><label id="lab"/></testContainer></layout><config/>)"))
        << messages.texts().join('\n').toStdString();
    // It hears what others write, not its own writes.
    RecordingOwner writer;
    ASSERT_TRUE(writer.attach(signal("level")));
    writer.write(1500);
    Plugin_GuiItem_Widget* label = item("lab");
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(choose(label, [&](QDialog* dialog) {
        makeCurrent("level");
        dialog->accept();
    }));
    EXPECT_EQ(label->getKavrioProperty("data-in").toString(), "level");
    EXPECT_EQ(label->getValue(), "1500");
    EXPECT_TRUE(writer.values.isEmpty());
}

// The edited item goes while the chooser is open: nothing is written into
// it, and the box returns to the dock.
TEST_F(BrowserBoxTest, ChooserWritesNothingIntoAnItemDeletedMeanwhile)
{
    Watchdog watchdog("chooser of a deleted item");
    QPointer<Plugin_GuiItem_Widget> display = item("shown");
    ASSERT_TRUE(display);
    ASSERT_TRUE(choose(display, [&](QDialog* dialog) {
        AbstractTreeItem* parent = display->getTreeItemParent();
        parent->deleteTreeItemChild(display);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(display);
        makeCurrent("motor");
        dialog->accept();
    }));
    EXPECT_TRUE(box->isAncestorOf(tree()));
    EXPECT_EQ(box->getViewSelector()->currentText(), "All");
    EXPECT_EQ(childKinds(labelled("box")), QStringList());
}

// A project asked for while the chooser is open waits for it: the choice is
// written into the item of the project the chooser was opened on, and the
// other project opens after.
TEST_F(BrowserBoxTest, ProjectAskedForInsideTheChooserOpensAfterIt)
{
    Watchdog watchdog("chooser and a queued load");
    QPointer<Plugin_GuiItem_Widget> display = item("shown");
    QString pathInDialog;
    ASSERT_TRUE(choose(display, [&](QDialog* dialog) {
        root()->executeScript("{openProject:" + path("b.Kavrio") + "}");
        QCoreApplication::processEvents();
        pathInDialog = map->path();
        makeCurrent("motor");
        dialog->accept();
    }));
    EXPECT_EQ(pathInDialog, path("a.Kavrio"));
    ASSERT_TRUE(display);
    EXPECT_EQ(display->getKavrioProperty("data-in").toString(), "motor");
    EXPECT_TRUE(QTest::qWaitFor([&] { return map->path() == path("b.Kavrio"); }, waitLimitMs)) << map->path().toStdString();
    EXPECT_FALSE(display);
    EXPECT_TRUE(box->isAncestorOf(tree()));
}

// A box without a model chooses nothing and shows no dialog.
TEST_F(BrowserBoxTest, ChooserWithoutAModelDoesNothing)
{
    Watchdog watchdog("chooser without a model");
    BrowserBox bare(nullptr);
    Plugin_GuiItem_Widget* display = item("shown");
    bare.onSelectSignal(display, display->kavrioProperty("data-in"));
    EXPECT_FALSE(bare.getSelectDialog()->isVisible());
    EXPECT_EQ(display->getKavrioProperty("data-in").toString(), "ro");
}

// --- The row being edited -------------------------------------------------------------

class BrowserBoxEditing : public BrowserBoxTest
{
public:
    void SetUp() override
    {
        BrowserBoxTest::SetUp();
        map->setEditMode(true);
    }

    // Clicks the row of the item with that label, as the user does.
    void clickRow(const QString& name)
    {
        const QModelIndex row = rowOf(labelled(name));
        ASSERT_TRUE(row.isValid()) << name.toStdString();
        tree()->scrollTo(row);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(row).center());
    }

    // Clicks the middle of the panel item, on whatever widget is there.
    void clickItem(const char* id)
    {
        Plugin_GuiItem_Widget* picked = item(id);
        ASSERT_NE(picked, nullptr) << id;
        const QPoint centre = picked->rect().center();
        QWidget* target = picked->childAt(centre);
        if (!target)
            target = picked;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(picked, centre));
    }

    QString edited() const { return label(propertyBox()->currentItem()); }

    // The item named by the browser's highlight: current and the only row
    // selected; empty for none, "<mixed>" when current and selection differ.
    QString highlighted() const
    {
        const QStringList selected = selectedLabels();
        if (selected.isEmpty() && currentLabel().isEmpty())
            return QString();
        return selected == QStringList{currentLabel()} ? currentLabel() : QStringLiteral("<mixed>");
    }
};

// A click on a browser row shows that row's item, also when the row was
// current already; a panel item picked meanwhile takes the highlight to its
// row, or off the tree when the section shown has no row for it; the same
// after the signal chooser and after another host took the editor away.
TEST_F(BrowserBoxEditing, ClickedRowIsTheEditedOneAndTheHighlightNamesNoOther)
{
    Watchdog watchdog("rows and panel items clicked in turn");
    const struct
    {
        const char* section;
        const char* row;
        // The highlight while the panel item is edited.
        const char* panelItemRow;
    } sections[] = {{"All", "motor.speed", "shown"}, {"Layout", "box", "shown"}, {"Signal", "motor.speed", ""}};
    for (const auto& section : sections) {
        SCOPED_TRACE(section.section);
        const QString row = QString::fromLatin1(section.row);
        selectSection(section.section);
        tree()->expandAll();
        clickRow(row);
        EXPECT_EQ(edited(), row);
        EXPECT_EQ(highlighted(), row);

        clickItem("shown");
        EXPECT_EQ(edited(), QStringLiteral("shown"));
        EXPECT_EQ(highlighted(), QString::fromLatin1(section.panelItemRow));

        clickRow(row);
        EXPECT_EQ(edited(), row);
        EXPECT_EQ(highlighted(), row);
    }

    // The chooser's current row is the chosen signal; back in the dock the
    // highlight is on the item edited.
    selectSection("All");
    clickItem("shown");
    ASSERT_EQ(edited(), QStringLiteral("shown"));
    ASSERT_TRUE(choose(item("shown"), [&](QDialog* dialog) {
        makeCurrent("motor.torque");
        dialog->accept();
    }));
    EXPECT_EQ(item("shown")->getKavrioProperty("data-in").toString(), "motor.torque");
    EXPECT_EQ(edited(), QStringLiteral("shown"));
    EXPECT_EQ(highlighted(), QStringLiteral("shown"));
    clickRow("motor.torque");
    EXPECT_EQ(edited(), QStringLiteral("motor.torque"));

    // A set-up dialog opens the edited item's editor for itself: the box
    // lets go of it, and a click on its row, current still, shows it again.
    AbstractTreeItem* torque = labelled("motor.torque");
    QWidget* dialogEditor = torque->getPropertyEditor()->createWidget();
    ASSERT_NE(dialogEditor, nullptr);
    EXPECT_EQ(edited(), QStringLiteral("<none>"));
    clickRow("motor.torque");
    EXPECT_EQ(edited(), QStringLiteral("motor.torque"));
    EXPECT_EQ(highlighted(), QStringLiteral("motor.torque"));
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

} // namespace
