// Drags made with a real mouse on a real X server: the program's window on
// the project tests/data/project/mouseDrags.Kavrio, in edit mode with the
// tool box and the browser box, on a virtual display of its own (xvfb-run,
// without a window manager, which could take modified drags for itself).
// xdotool presses, moves and releases the pointer as a user does, so that
// each drag runs in Qt's own drag loop and ends with the drop X11 delivers:
// with the button's release, reporting no button held. The project is then
// saved through the window's own command and the file read back.
//
// Elsewhere it skips: it needs the X11 platform and xdotool. With
// KAVRIO_GRAB=<file.png> it saves a picture of the screen before saving.
#include "BrowserBox.h"
#include "BrowserBoxModelFilter.h"
#include "BrowserTreeModel.h"
#include "CommandLine.h"
#include "ConfigHandler.h"
#include "DataItemPool.h"
#include "DataMap.h"
#include "DropRecorder.h"
#include "GuiItemPool.h"
#include "ItemControls.h"
#include "LogBox.h"
#include "LogWindow.h"
#include "MainWindow.h"
#include "PointerGesture.h"
#include "Plugin_GuiItem_Widget.h"
#include "QtPrinters.h"
#include "SavedItems.h"
#include "SettingsHome.h"
#include "SignalFixtures.h"
#include "SliderHandle.h"
#include "ToolBox.h"
#include "Watchdog.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QCursor>
#include <QDomDocument>
#include <QDrag>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QString configHome = settingsHome();

// The centre of the slider's handle, in global coordinates.
QPoint handleCentre(const QSlider* slider)
{
    return slider->mapToGlobal(sliderHandleRect(slider).center());
}

QPoint centre(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// The cursor a drag shows in answer to its moves, with the place of the
// move it answers, in global coordinates. A move is answered once the
// program has handled it: the cursor is read from the event loop after the
// move, when the moves taken in by then (a loaded machine takes several at
// once) have all been answered.
class DragAnswers : public QObject
{
public:
    struct Answer
    {
        QPoint at;
        Qt::CursorShape shape;
    };

    DragAnswers() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::DragMove || !watched->isWindowType())
            return false;
        lastMove = static_cast<QWindow*>(watched)->mapToGlobal(static_cast<QDropEvent*>(event)->pos());
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (const QCursor* cursor = QGuiApplication::overrideCursor())
                    answers.append({lastMove, cursor->shape()});
            },
            Qt::QueuedConnection);
        return false;
    }

    // Whether the last answer is to a move at that place.
    bool answered(QPoint at) const { return !answers.isEmpty() && answers.last().at == at; }

    QList<Answer> answers;

private:
    QPoint lastMove;
};

// Records that the program has taken in the pointer's arrival at a point,
// or its leaving the program's windows when the point is on none of them.
class PointerArrival : public QObject
{
public:
    explicit PointerArrival(QPoint to)
        : to(to)
        , inside(QGuiApplication::topLevelAt(to) != nullptr)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWindowType())
            return false;
        if (inside && event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->globalPos() == to)
            arrived = true;
        if (inside && event->type() == QEvent::Enter && static_cast<QEnterEvent*>(event)->globalPos() == to)
            arrived = true;
        if (!inside && event->type() == QEvent::Leave)
            arrived = true;
        return false;
    }

    const QPoint to;
    const bool inside;
    bool arrived = false;
};

// Moves the pointer, no button held, straight to `to` in one jump (X sends
// one motion for it) and returns once the program has taken it in and done
// what it queued for it.
bool jumpPointer(QPoint to)
{
    if (QCursor::pos() == to)
        return runPostedEvents(3);
    const PointerArrival arrival(to);
    if (QProcess::execute(QStringLiteral("xdotool"),
                          {"mousemove", QString::number(to.x()), QString::number(to.y())})
        != 0)
        return false;
    return waitUntil([&arrival] { return arrival.arrived; }) && runPostedEvents(3);
}

// Watches, while it exists, for a drag that runs with no mouse button held:
// one that a click left behind. Such a drag takes every key and click of
// the program until Escape; the watch notes the dragged item and ends the
// drag with Escape, so that the next gestures still reach the window.
class LeftDragWatch : public QObject
{
public:
    explicit LeftDragWatch(std::function<QWidget*()> panel)
        : panel(std::move(panel))
    {
        QObject::connect(&poll, &QTimer::timeout, this, [this] { check(); });
        poll.start(20);
    }

    QStringList left;

private:
    void check()
    {
        QWidget* root = panel();
        if (!root || QGuiApplication::mouseButtons() != Qt::NoButton || escaping.state() != QProcess::NotRunning)
            return;
        const auto drags = root->findChildren<QDrag*>();
        for (QDrag* drag : drags) {
            if (drag == seen || !QGuiApplication::overrideCursor())
                continue;
            seen = drag;
            auto* source = qobject_cast<Plugin_GuiItem_Widget*>(drag->source());
            left << (source ? source->getObjectType() : QStringLiteral("?"));
            escaping.start(QStringLiteral("xdotool"), {"key", "Escape"});
            return;
        }
    }

    std::function<QWidget*()> panel;
    QTimer poll;
    QProcess escaping;
    QPointer<QDrag> seen;
};

// Records, while it exists, the part of each widget last drawn hovered:
// painted while Qt had it under the mouse and not painted since. A style
// that tints a hovered item's whole area (Lumeno) shows that part tinted
// until it is drawn again, through the item's see-through children too.
class DrawnHover : public QObject
{
public:
    DrawnHover() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QRegion painted = static_cast<QPaintEvent*>(event)->region();
        QRegion& shown = hovered[widget];
        shown = widget->underMouse() ? shown.united(painted) : shown.subtracted(painted);
        return false;
    }

    QHash<const QWidget*, QRegion> hovered;
};

class MouseDrags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = realPointerMissing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        ASSERT_FALSE(configHome.isEmpty());
        ASSERT_TRUE(folder.isValid());
        projectPath = folder.filePath(QStringLiteral("mouseDrags.Kavrio"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVRIO_MOUSE_DRAGS_PROJECT), projectPath));
        QFile::setPermissions(projectPath, QFile::permissions(projectPath) | QFileDevice::WriteOwner);

        // As the program starts with "-f project".
        describeCommandLine(parser);
        ASSERT_TRUE(parser.parse({QStringLiteral("kavrio"), QStringLiteral("-f"), projectPath}));
        window = std::make_unique<MainWindow>(&parser);
        window->move(0, 0);
        window->resize(window->screen()->availableSize().boundedTo(QSize(1260, 1000)));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_NE(root(), nullptr);
        ASSERT_EQ(window->getDataMap()->path(), projectPath);

        // Edit mode from the window's own entry, the two docks opened.
        QAction* editMode = action(QStringLiteral("Edit Mode"));
        ASSERT_NE(editMode, nullptr);
        if (!editMode->isChecked())
            editMode->trigger();
        ASSERT_TRUE(window->getDataMap()->isEditMode());
        toolBox()->show();
        browserBox()->show();
        browserBox()->getTreeView()->expandAll();
        // No gesture here opens a menu; one that shows all the same is
        // noted and closed, so that the gestures after it still reach the
        // window.
        QObject::connect(&menuCloser, &QTimer::timeout, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                strayMenus << popup->metaObject()->className();
                popup->close();
            }
        });
        menuCloser.start(50);
        // The docks and the panel are laid out once what they queued is done.
        ASSERT_TRUE(runPostedEvents(3));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(runPostedEvents(3));
    }

    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
    }

    QAction* action(const QString& text) const
    {
        for (QAction* candidate : window->findChildren<QAction*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }

    ConfigHandler* root() const { return window->getDataMap()->getConfigHandler(); }
    ToolBox* toolBox() const { return window->findChild<ToolBox*>(QStringLiteral("toolBox")); }
    BrowserBox* browserBox() const { return window->findChild<BrowserBox*>(QStringLiteral("__browserBox")); }

    Plugin_GuiItem_Widget* item(const char* id) const
    {
        return root()->layout ? root()->layout->findChild<Plugin_GuiItem_Widget*>(QString::fromLatin1(id)) : nullptr;
    }

    // The palette entry of the kind that goes by that name.
    QLabel* entry(const QString& displayName) const
    {
        for (QLabel* label : toolBox()->findChildren<QLabel*>()) {
            if (label->text().endsWith(QLatin1Char(' ') + displayName))
                return label;
        }
        return nullptr;
    }

    // The centre of the browser's row of the signal, in global coordinates.
    QPoint signalRow(const char* path) const
    {
        QTreeView* tree = browserBox()->getTreeView();
        DataItem* signal = root()->getDataItem(QString::fromLatin1(path));
        const QModelIndex row = browserBox()->getFilter()->mapFromSource(root()->model->findIndex(signal, true));
        EXPECT_TRUE(row.isValid()) << path;
        tree->scrollTo(row);
        return tree->viewport()->mapToGlobal(tree->visualRect(row).center());
    }

    // The signals whose rows the browser has selected, by path.
    QStringList selectedSignals() const
    {
        QStringList paths;
        QTreeView* tree = browserBox()->getTreeView();
        for (const QModelIndex& row : tree->selectionModel()->selectedRows()) {
            const QModelIndex source = browserBox()->getFilter()->mapToSource(row);
            auto* signal = dynamic_cast<DataItem*>(root()->model->getItem(source));
            paths << (signal ? signal->getTreeItemScopePath() : QStringLiteral("?"));
        }
        return paths;
    }

    // Where a user takes an item by its face, in global coordinates: the
    // handle of a slider, the middle of a view's viewport, else the middle
    // of its control.
    static QPoint facePoint(const Plugin_GuiItem_Widget* moving)
    {
        QWidget* control = moving->getInputWidget();
        if (auto* slider = qobject_cast<QSlider*>(control))
            return handleCentre(slider);
        if (auto* view = qobject_cast<QAbstractScrollArea*>(control))
            return centre(view->viewport());
        return centre(control);
    }

    // A point of the item, in global coordinates, that is none of its
    // widgets but a label or its own frame: a press there is the item's.
    static QPoint areaPoint(Plugin_GuiItem_Widget* aside)
    {
        const QPoint middle = aside->rect().center();
        QPoint best;
        int bestDistance = -1;
        for (int y = 1; y < aside->height() - 1; ++y) {
            for (int x = 1; x < aside->width() - 1; ++x) {
                QWidget* under = aside->childAt(x, y);
                if (under && !qobject_cast<QLabel*>(under))
                    continue;
                const int distance = (QPoint(x, y) - middle).manhattanLength();
                if (bestDistance < 0 || distance < bestDistance) {
                    best = QPoint(x, y);
                    bestDistance = distance;
                }
            }
        }
        return bestDistance < 0 ? QPoint() : aside->mapToGlobal(best);
    }

    // Inside the group, below (or right of) its last child, clear of its
    // last pixels, which mean "after the group"; global coordinates.
    QPoint endOf(const char* group) const
    {
        Plugin_GuiItem_Widget* target = item(group);
        const bool vertical = target->getLayoutDirection() == QLatin1String("vertical");
        return target->mapToGlobal(vertical ? QPoint(target->width() / 2, target->height() - 12)
                                            : QPoint(target->width() - 12, target->height() / 2));
    }

    // The panel's items whose look disagrees with the pointer: the edit-mode
    // hover border is drawn from Qt's under-mouse state, which the item under
    // the pointer and those containing it hold, and no other.
    QStringList hoverFaults() const
    {
        QSet<QWidget*> underPointer;
        for (QWidget* widget = QApplication::widgetAt(QCursor::pos()); widget; widget = widget->parentWidget())
            underPointer.insert(widget);
        QList<Plugin_GuiItem_Widget*> items = root()->layout->findChildren<Plugin_GuiItem_Widget*>();
        items.prepend(root()->layout);
        QStringList faults;
        for (Plugin_GuiItem_Widget* shown : items) {
            const bool under = underPointer.contains(shown);
            if (shown->underMouse() != under) {
                const QString name = shown == root()->layout      ? QStringLiteral("the panel")
                                     : shown->objectName().isEmpty() ? "a new " + shown->getObjectType()
                                                                     : shown->objectName();
                faults << (under ? "not hovered: " : "hovered: ") + name;
            }
        }
        return faults;
    }

    // Opens the project `text` in place of the first, in edit mode and laid
    // out; saves go to its file.
    void openProject(const QByteArray& text)
    {
        const QString path = writeOtherProject(text);
        root()->executeScript("{openProject:" + path + "}");
        ASSERT_TRUE(waitUntil([&] { return window->getDataMap()->path() == path && root()->layout; }));
        projectPath = path;
        if (!window->getDataMap()->isEditMode())
            action(QStringLiteral("Edit Mode"))->trigger();
        ASSERT_TRUE(window->getDataMap()->isEditMode());
        ASSERT_TRUE(runPostedEvents(3));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(runPostedEvents(3));
    }

    // The point of the item nearest its middle where `widget` itself is the
    // widget under the pointer, in global coordinates; null when there is
    // none.
    static QPoint pointOn(Plugin_GuiItem_Widget* shown, const QWidget* widget)
    {
        const QPoint middle = shown->rect().center();
        QPoint best;
        int bestDistance = -1;
        for (int y = 1; y < shown->height() - 1; ++y) {
            for (int x = 1; x < shown->width() - 1; ++x) {
                QWidget* under = shown->childAt(x, y);
                if ((under ? under : shown) != widget)
                    continue;
                const int distance = (QPoint(x, y) - middle).manhattanLength();
                if (bestDistance < 0 || distance < bestDistance) {
                    best = QPoint(x, y);
                    bestDistance = distance;
                }
            }
        }
        return bestDistance < 0 ? QPoint() : shown->mapToGlobal(best);
    }

    // The widget of the item's own face of that class and name (any name
    // when empty), not one of a child item's.
    static QWidget* faceWidget(Plugin_GuiItem_Widget* shown, const char* className, const QString& name)
    {
        const auto widgets = shown->findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            if (widget->isVisible() && widget->metaObject()->className() == QByteArray(className)
                && (name.isEmpty() || widget->objectName() == name)
                && Plugin_GuiItem_Widget::getGuiElementFromWidget(widget) == shown)
                return widget;
        }
        return nullptr;
    }

    // The widget's last point to the right, half way down, where it is the
    // widget under the pointer; global coordinates, null when there is none.
    static QPoint rightEnd(QWidget* widget)
    {
        for (int x = widget->width() - 2; x > 0; --x) {
            const QPoint at = widget->mapToGlobal(QPoint(x, widget->height() / 2));
            if (QApplication::widgetAt(at) == widget)
                return at;
        }
        return QPoint();
    }

    // Where a user takes a group by its title, in global coordinates.
    QPoint groupTitle(const char* id) const
    {
        Plugin_GuiItem_Widget* group = item(id);
        QWidget* frame = group->getContainer();
        const int top = group->getChildItems().isEmpty() ? 8 : group->getChildItems().first()->geometry().top() / 2;
        return frame->mapToGlobal(QPoint(frame->width() / 2, top));
    }

    // A point beside the window, on no window of the program.
    QPoint besideWindow() const
    {
        const QRect frame = window->frameGeometry();
        return QPoint(frame.right() + 10, frame.center().y());
    }

    // Writes another project beside the first; its path.
    QString writeOtherProject(const QByteArray& text) const
    {
        const QString path = folder.filePath(QStringLiteral("other.Kavrio"));
        QFile other(path);
        EXPECT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(text);
        return path;
    }

    // Asks by a script for the project at `path` from inside the loop of the
    // drag that `source` runs, at its first move; `asked` tells that it did.
    std::unique_ptr<DropRecorder> askWhileDragging(QObject* source, const QString& path, bool& asked)
    {
        const QPointer<QObject> dragSource = source;
        return std::make_unique<DropRecorder>(
            [this, dragSource, path, &asked] {
                if (!asked && dragSource && dragSource->findChild<QDrag*>()) {
                    asked = true;
                    root()->executeScript("{openProject:" + path + "}");
                }
            },
            QEvent::DragMove);
    }

    // Saves through the window's own command and reads the file's layout.
    QDomElement saveAndReadLayout()
    {
        QAction* save = action(QStringLiteral("&Save Configuration..."));
        EXPECT_NE(save, nullptr);
        if (!save)
            return QDomElement();
        save->trigger();
        QFile file(projectPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument saved;
        EXPECT_TRUE(saved.setContent(&file));
        savedDocument = saved;
        return savedDocument.documentElement().firstChildElement(QStringLiteral("layout"));
    }

    QDomDocument savedDocument;
    QTimer menuCloser;
    QStringList strayMenus;
    QTemporaryDir folder;
    QString projectPath;
    QCommandLineParser parser;
    std::unique_ptr<MainWindow> window;
};

// The right button: a palette entry dropped on an item replaces it, in a
// group as directly on the panel, keeping its name and title; a browser
// signal dropped on an item binds it (through auto-connect; with Shift
// pressed during the drag as its input; with Ctrl held before the press on
// the selected row as its input and output). The browser's selection stays
// as it was. The saved file shows it all.
TEST_F(MouseDrags, RightButtonDropsReplaceAndBind)
{
    Watchdog watchdog("real mouse drops", std::chrono::seconds(240));

    QLabel* checkBoxEntry = entry(QStringLiteral("Check Box"));
    ASSERT_NE(checkBoxEntry, nullptr);
    ASSERT_NE(item("replaced"), nullptr);
    ASSERT_TRUE(pointerGesture(centre(checkBoxEntry), centre(item("replaced")), 3));
    ASSERT_NE(item("replaced"), nullptr);
    EXPECT_EQ(item("replaced")->getObjectType(), "checkBox");
    QPointer<Plugin_GuiItem_Widget> topLevel = item("topLevel");
    ASSERT_NE(topLevel, nullptr);
    ASSERT_EQ(topLevel->getParentGuiElement(), root()->layout);
    ASSERT_TRUE(pointerGesture(centre(checkBoxEntry), centre(topLevel), 3));
    EXPECT_TRUE(topLevel.isNull());
    ASSERT_NE(item("topLevel"), nullptr);
    EXPECT_EQ(item("topLevel")->getObjectType(), "checkBox");
    EXPECT_EQ(item("topLevel")->title(), "Top level");
    EXPECT_EQ(item("topLevel")->getParentGuiElement(), root()->layout);

    ASSERT_TRUE(pointerGesture(signalRow("speed"), centre(item("plain")), 3));
    EXPECT_EQ(item("plain")->getKavrioProperty("auto-connect").toString(), "speed");
    ASSERT_TRUE(pointerGesture(signalRow("speed"), centre(item("shifted")), 3, QStringLiteral("shift")));
    EXPECT_EQ(item("shifted")->getNameIn(), "speed");

    // A click selects the row; Ctrl held before the right press on it must
    // not take it out of the selection, and binds both ways.
    ASSERT_TRUE(pointerGesture(signalRow("speed"), signalRow("speed"), 1));
    EXPECT_EQ(selectedSignals(), QStringList("speed"));
    ASSERT_TRUE(pointerGesture(signalRow("speed"), centre(item("both")), 3, QStringLiteral("ctrl"),
                               GestureKey::beforePress));
    EXPECT_EQ(item("both")->getNameIn(), "speed");
    EXPECT_EQ(item("both")->getNameOut(), "speed");
    EXPECT_EQ(selectedSignals(), QStringList("speed"));

    const QDomElement layout = saveAndReadLayout();
    ASSERT_FALSE(layout.isNull());
    EXPECT_EQ(savedChildren(savedItem(layout, "bindings")),
              QStringList({"checkBox replaced", "label plain", "label shifted", "label both"}));
    EXPECT_EQ(savedChildren(layout).last(), "checkBox topLevel");
    EXPECT_EQ(savedProperty(savedItem(layout, "topLevel"), "title"), "Top level");
    const QDomElement plain = savedItem(layout, "plain");
    EXPECT_EQ(savedProperty(plain, "auto-connect"), "speed");
    const QDomElement shifted = savedItem(layout, "shifted");
    EXPECT_EQ(savedProperty(shifted, "data-in"), "speed");
    EXPECT_EQ(savedProperty(shifted, "auto-connect"), "");
    const QDomElement both = savedItem(layout, "both");
    EXPECT_EQ(savedProperty(both, "data-in"), "speed");
    EXPECT_EQ(savedProperty(both, "data-out"), "speed");
    EXPECT_EQ(savedProperty(both, "auto-connect"), "");
    EXPECT_EQ(strayMenus, QStringList());
}

// A right-button drop of a kind on the title of a filled group placed
// directly on the panel. A kind that can not hold what the group holds shows
// as refused over it before the release and replaces nothing, and the log
// says why; one that can takes the group's place with all of it inside, the
// same items in the same order. The saved file keeps every item.
TEST_F(MouseDrags, RightButtonReplaceKeepsWhatAGroupHolds)
{
    Watchdog watchdog("real mouse replace of a group", std::chrono::seconds(240));

    QPointer<Plugin_GuiItem_Widget> views = item("views");
    ASSERT_NE(views, nullptr);
    ASSERT_EQ(views->getParentGuiElement(), root()->layout);
    const QList<Plugin_GuiItem_Widget*> held = views->getChildItems();
    ASSERT_EQ(held.size(), 4);
    // Between the frame's top and its first item: the group's title.
    QWidget* frame = views->getContainer();
    const QPoint onTitle(frame->width() / 2, held.first()->geometry().top() / 2);
    ASSERT_EQ(frame->childAt(onTitle), nullptr);
    const QPoint title = frame->mapToGlobal(onTitle);

    // The cursor the drag shows over the title: the button goes up once
    // the last move there has been answered.
    DragAnswers shown;
    const QPoint last = title + QPoint(1, 1);

    QLabel* checkBoxEntry = entry(QStringLiteral("Check Box"));
    ASSERT_NE(checkBoxEntry, nullptr);
    ASSERT_TRUE(pointerGestureReleasedWhen({centre(checkBoxEntry), title}, 3, [&] { return shown.answered(last); }));
    ASSERT_FALSE(views.isNull());
    EXPECT_EQ(views->getObjectType(), "group");
    EXPECT_EQ(views->getChildItems(), held);
    ASSERT_TRUE(shown.answered(last));
    EXPECT_EQ(shown.answers.last().shape, Qt::ForbiddenCursor);
    const QString refusal = QStringLiteral(
        ">>> WARNING  : Group box 'Views' was not replaced by Check Box: it holds 4 items and Check Box can not hold "
        "them");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logLines(window->getLogDock()->textEdit).count(refusal) == 1; }, waitLimitMs))
        << logLines(window->getLogDock()->textEdit).join('\n').toStdString();

    shown.answers.clear();
    QLabel* groupEntry = entry(QStringLiteral("Group box"));
    ASSERT_NE(groupEntry, nullptr);
    ASSERT_TRUE(pointerGestureReleasedWhen({centre(groupEntry), title}, 3, [&] { return shown.answered(last); }));
    EXPECT_TRUE(views.isNull());
    ASSERT_NE(item("views"), nullptr);
    EXPECT_EQ(item("views")->getObjectType(), "group");
    EXPECT_EQ(item("views")->title(), "Views");
    EXPECT_EQ(item("views")->getParentGuiElement(), root()->layout);
    EXPECT_EQ(item("views")->getChildItems(), held);
    ASSERT_TRUE(shown.answered(last));
    EXPECT_NE(shown.answers.last().shape, Qt::ForbiddenCursor);

    const QDomElement layout = saveAndReadLayout();
    ASSERT_FALSE(layout.isNull());
    EXPECT_EQ(savedChildren(savedItem(layout, "views")),
              QStringList({"plainTextEdit plainView", "textEdit richView", "textBrowser browserView", "tree treeView"}));
    EXPECT_EQ(savedProperty(savedItem(layout, "views"), "title"), "Views");
    EXPECT_EQ(savedProperty(savedItem(layout, "plainView"), "data-in"), "log");
    EXPECT_EQ(strayMenus, QStringList());
}

// Every kind of control moved by a press on its face (the combo box by the
// area around its list, which opens on a press): the items land where they
// are dropped, in that order, and no signal hears of it. The slider's
// signal holds a value its re-made slider does not show, and it is moved
// once more: the value stays, unwritten.
TEST_F(MouseDrags, FaceDragsMoveItemsAndWriteNoSignal)
{
    Watchdog watchdog("real face drags", std::chrono::seconds(300));

    // Every write to one of the items' signals reaches a recorder.
    std::vector<std::unique_ptr<RecordingOwner>> recorders;
    for (const char* path : {"level", "go", "on", "number", "mode", "log"}) {
        recorders.push_back(std::make_unique<RecordingOwner>(QString::fromLatin1(path)));
        ASSERT_TRUE(recorders.back()->attach(root()->getDataItem(QString::fromLatin1(path)))) << path;
    }
    recorders.front()->write(50);
    auto writes = [&] {
        QStringList seen;
        for (const auto& recorder : recorders) {
            for (quint64 value : recorder->values)
                seen << recorder->ownerName + '=' + QString::number(value);
            for (const QByteArray& bytes : recorder->byteArrays)
                seen << recorder->ownerName + '=' + QString::fromLatin1(bytes);
        }
        return seen;
    };
    DataItem* level = root()->getDataItem(QStringLiteral("level"));
    ASSERT_EQ(level->getValue().toULongLong(), 50u);

    struct Move
    {
        const char* id;
        const char* into;
    };
    for (const Move& move : {Move{"go", "moved"}, Move{"check", "moved"}, Move{"entry", "moved"},
                             Move{"level", "moved"}, Move{"treeView", "movedViews"},
                             Move{"browserView", "movedViews"}, Move{"richView", "movedViews"},
                             Move{"plainView", "movedViews"}}) {
        SCOPED_TRACE(move.id);
        QPointer<Plugin_GuiItem_Widget> moving = item(move.id);
        ASSERT_NE(moving, nullptr);
        ASSERT_TRUE(pointerGesture(facePoint(moving), endOf(move.into), 1));
        EXPECT_TRUE(moving.isNull());
        ASSERT_NE(item(move.id), nullptr);
        EXPECT_EQ(item(move.id)->getParentGuiElement(), item(move.into));
    }
    // By the area around it: its list would open on a press.
    QPointer<Plugin_GuiItem_Widget> choice = item("choice");
    ASSERT_NE(choice, nullptr);
    const QPoint aside = areaPoint(choice);
    ASSERT_FALSE(aside.isNull());
    ASSERT_TRUE(pointerGesture(aside, endOf("moved"), 1));
    EXPECT_TRUE(choice.isNull());

    // The re-made slider shows its default; its signal still holds 50.
    auto* slider = qobject_cast<QSlider*>(item("level")->getInputWidget());
    ASSERT_NE(slider, nullptr);
    EXPECT_NE(slider->value(), 50);
    ASSERT_TRUE(pointerGesture(facePoint(item("level")), endOf("controls"), 1));
    ASSERT_NE(item("level"), nullptr);
    EXPECT_EQ(item("level")->getParentGuiElement(), item("controls"));
    EXPECT_EQ(level->getValue().toULongLong(), 50u);
    EXPECT_EQ(writes(), QStringList());

    // Each control is as it was: not down, not checked, no text taken.
    auto* button = qobject_cast<QPushButton*>(item("go")->getInputWidget());
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isDown());
    EXPECT_FALSE(button->isChecked());
    auto* check = qobject_cast<QCheckBox*>(item("check")->getInputWidget());
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isChecked());

    if (qEnvironmentVariableIsSet("KAVRIO_GRAB"))
        window->screen()->grabWindow(0).save(qEnvironmentVariable("KAVRIO_GRAB"));

    const QDomElement layout = saveAndReadLayout();
    ASSERT_FALSE(layout.isNull());
    EXPECT_EQ(savedChildren(savedItem(layout, "controls")), QStringList({"slider level"}));
    EXPECT_EQ(savedChildren(savedItem(layout, "moved")),
              QStringList({"pushButton go", "checkBox check", "lineEdit entry", "comboBox choice"}));
    EXPECT_EQ(savedChildren(savedItem(layout, "views")), QStringList());
    EXPECT_EQ(savedChildren(savedItem(layout, "movedViews")),
              QStringList({"tree treeView", "textBrowser browserView", "textEdit richView", "plainTextEdit plainView"}));
    EXPECT_EQ(writes(), QStringList());
    EXPECT_EQ(strayMenus, QStringList());
}

// A push button dragged by its face while a script asks for another
// project: the load waits for the drop, which lands in the project it was
// aimed at; then the other project opens, deleting the button and its item,
// whose event filter started the drag.
TEST_F(MouseDrags, FaceDragWhileAnotherProjectIsAskedFor)
{
    Watchdog watchdog("face drag with a load");
    const QString otherPath = writeOtherProject(
        "<root version=\"2.38\"><signals/><layout><label id=\"elsewhere\"/></layout><config/></root>\n");
    QPointer<Plugin_GuiItem_Widget> go = item("go");
    ASSERT_NE(go, nullptr);
    QPointer<QWidget> button = go->getInputWidget();

    // Asked for from inside the drag's loop, at its first move: the load
    // must wait for the loop to end.
    bool asked = false;
    const auto whileDragging = askWhileDragging(go, otherPath, asked);
    // The window and then the widget under the pointer see the drop.
    QString fileAtDrop;
    DropRecorder recorder([&] { fileAtDrop = window->getDataMap()->path(); });

    ASSERT_TRUE(pointerGesture(centre(button), centre(item("moved")), 1));
    EXPECT_TRUE(asked);
    EXPECT_EQ(fileAtDrop, projectPath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->getDataMap()->path() == otherPath; }, waitLimitMs));
    EXPECT_NE(item("elsewhere"), nullptr);
    EXPECT_TRUE(go.isNull());
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(strayMenus, QStringList());
}

// The same for a signal dragged from the browser with the right button: the
// box runs that drag's loop itself. The load waits for the drop, then
// replaces the project under the box, which goes on showing the new one.
TEST_F(MouseDrags, BrowserRightDragWhileAnotherProjectIsAskedFor)
{
    Watchdog watchdog("browser drag with a load");
    const QString otherPath =
        writeOtherProject("<root version=\"2.38\"><signals><var name=\"far\" type=\"uint8\"/></signals>"
                          "<layout><label id=\"elsewhere\"/></layout><config/></root>\n");
    QPointer<QTreeView> tree = browserBox()->getTreeView();

    bool asked = false;
    const auto whileDragging = askWhileDragging(tree, otherPath, asked);
    QString fileAtDrop;
    DropRecorder recorder([&] { fileAtDrop = window->getDataMap()->path(); });

    ASSERT_TRUE(pointerGesture(signalRow("speed"), centre(item("plain")), 3));
    EXPECT_TRUE(asked);
    EXPECT_EQ(fileAtDrop, projectPath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->getDataMap()->path() == otherPath; }, waitLimitMs));
    EXPECT_NE(item("elsewhere"), nullptr);
    ASSERT_FALSE(tree.isNull());
    DataItem* far = root()->getDataItem(QStringLiteral("far"));
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(browserBox()->getFilter()->mapFromSource(root()->model->findIndex(far, true)).isValid());
    EXPECT_EQ(strayMenus, QStringList());
}

// After a drag, however it ends, only the item under the pointer and the
// items containing it look hovered, and none once the pointer is off the
// panel: each drag passes over several items on its way.
TEST_F(MouseDrags, DragsLeaveNoHoverBehind)
{
    Watchdog watchdog("hover after drags", std::chrono::seconds(300));
    const QRect frame = window->frameGeometry();
    const QPoint outside(frame.right() + 10, frame.center().y());
    ASSERT_EQ(QApplication::widgetAt(outside), nullptr) << "no room beside the window";
    // From a clean start: the window's first layouts moved items under a
    // pointer that stood still, which leaves Qt's hover behind too; once the
    // pointer has left the window no item may look hovered.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(outside.x()),
                                                             QString::number(outside.y())}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return hoverFaults().isEmpty(); }, waitLimitMs))
        << hoverFaults().join(", ").toStdString();

    struct Drag
    {
        const char* what;
        std::function<bool()> make;
    };
    const std::vector<Drag> drags{
        {"a kind from the tool box dropped into a group",
         [&] {
             return pointerGesture({centre(entry(QStringLiteral("Label"))), centre(item("plain")),
                                 centre(item("shifted")), centre(item("both")), endOf("moved")},
                                   1);
         }},
        {"an item moved out of a nested group into another",
         [&] {
             return pointerGesture({facePoint(item("go")), centre(item("level")), centre(item("check")),
                                 centre(item("plain")), endOf("bindings")},
                                   1);
         }},
        {"an item copied with Ctrl onto the panel",
         [&] {
             return pointerGesture({areaPoint(item("shifted")), centre(item("both")), centre(item("plainView")),
                                 centre(item("topLevel"))},
                            1, QStringLiteral("ctrl"));
         }},
        {"an item dropped on the tool box",
         [&] {
             return pointerGesture({facePoint(item("entry")), centre(item("choice")), centre(toolBox())}, 1);
         }},
        {"a signal from the browser box",
         [&] { return pointerGesture({signalRow("speed"), centre(item("richView")), centre(item("plain"))}, 1); }},
        {"a drag cancelled with Escape",
         [&] {
             return pointerGesture({areaPoint(item("plain")), centre(item("both")), centre(item("topLevel"))},
                            1, QString(), GestureKey::afterPress, true);
         }},
        {"a drag dropped outside the window",
         [&] { return pointerGesture({facePoint(item("check")), centre(item("topLevel")), outside}, 1); }},
    };
    for (std::size_t done = 0; done < drags.size(); ++done) {
        SCOPED_TRACE(drags[done].what);
        ASSERT_TRUE(drags[done].make());
        ASSERT_TRUE(runPostedEvents(3));
        EXPECT_EQ(hoverFaults(), QStringList());
        // KAVRIO_GRAB_HOVER=<prefix>: a picture of the screen after each drag.
        if (qEnvironmentVariableIsSet("KAVRIO_GRAB_HOVER"))
            window->screen()->grabWindow(0).save(qEnvironmentVariable("KAVRIO_GRAB_HOVER") +
                                                QString::number(done + 1) + ".png");
    }
    EXPECT_EQ(strayMenus, QStringList());
}

// A move changes the panel under a pointer that the user may take away at
// once. After the drop, however far the first motion jumps (across the
// panel, into another dock, out of the window), only the items under the
// pointer look hovered. So too after a drag that left a label over its group
// and ended off the panel.
TEST_F(MouseDrags, HoverFollowsTheFirstMotionAfterADrag)
{
    Watchdog watchdog("hover after the first motion", std::chrono::seconds(300));
    QWidget* log = window->getLogDock()->textEdit->viewport();
    const QPoint outside = besideWindow();
    ASSERT_EQ(QApplication::widgetAt(outside), nullptr) << "no room beside the window";

    // The drag, given the xdotool commands that follow its release at once,
    // and where the pointer jumps then (none: it stays where the drag ended).
    struct Case
    {
        const char* what;
        std::function<bool(const QStringList&)> drag;
        std::function<QPoint()> then;
    };
    auto run = [&](const Case& test) {
        SCOPED_TRACE(test.what);
        if (!test.then) {
            ASSERT_TRUE(test.drag(QStringList()));
            EXPECT_EQ(hoverFaults(), QStringList());
        } else {
            // The jump follows the release at once, as a user moves on: the
            // program takes it in while it is still busy with the drop.
            const QPoint to = test.then();
            const PointerArrival arrival(to);
            ASSERT_TRUE(test.drag({"mousemove", QString::number(to.x()), QString::number(to.y())}));
            ASSERT_TRUE(waitUntil([&arrival] { return arrival.arrived; }));
            ASSERT_TRUE(runPostedEvents(3));
            EXPECT_EQ(hoverFaults(), QStringList());
        }
        ASSERT_TRUE(jumpPointer(centre(item("topLevel"))));
        EXPECT_EQ(hoverFaults(), QStringList());
    };

    // A label pressed, its first move onto its group's empty end.
    auto labelOverItsGroup = [&](const char* label, QPoint end) {
        return [this, label, end](const QStringList& then) {
            return pointerGestureReleasedWhen({centre(item(label)), endOf("bindings"), end}, 1, nullptr, QString(),
                                              GestureKey::afterPress, false, 1, then);
        };
    };
    run({"a label dragged over its group onto the log box", labelOverItsGroup("shifted", centre(log)),
         [&] { return centre(item("plainView")); }});
    run({"a label dragged over its group out of the window", labelOverItsGroup("both", outside), nullptr});

    // Groups above a group of labels: each moved onto the middle label goes
    // in after it, and once the original has left its place the copy and
    // one of its labels come up under the pointer.
    openProject("<root version=\"2.38\"><signals/><layout>"
                "<group id=\"first\" title=\"First\" layout=\"vertical\"><label id=\"a1\"/><label id=\"a2\"/></group>"
                "<group id=\"second\" title=\"Second\" layout=\"vertical\"><label id=\"b1\"/><label id=\"b2\"/></group>"
                "<group id=\"third\" title=\"Third\" layout=\"vertical\"><label id=\"c1\"/><label id=\"c2\"/></group>"
                "<group id=\"target\" title=\"Target\" layout=\"vertical\">"
                "<label id=\"above\"/><label id=\"middle\"/><label id=\"below\"/></group>"
                "<label id=\"topLevel\" title=\"Top level\"/></layout><config/></root>\n");
    auto ontoMiddle = [&](const char* group) {
        return [this, group](const QStringList& then) {
            return pointerGestureReleasedWhen({groupTitle(group), centre(item("middle"))}, 1, nullptr, QString(),
                                              GestureKey::afterPress, false, 8, then);
        };
    };
    run({"a group moved into another, then a jump across the panel", ontoMiddle("first"),
         [&] { return centre(item("topLevel")) + QPoint(0, 70); }});
    run({"a group moved into another, then a jump into the log box", ontoMiddle("second"),
         [&] { return centre(log); }});
    run({"a group moved into another, then a jump out of the window", ontoMiddle("third"), [&] { return outside; }});
    EXPECT_EQ(savedChildren(savedItem(saveAndReadLayout(), "target")),
              QStringList({"label above", "label middle", "group third", "group second", "group first",
                           "label below"}));
    EXPECT_EQ(strayMenus, QStringList());
}

// A move that shifts the panel under the pointer: a signal generator moved
// up above a label and down below one, and an item moved on a panel scrolled
// to its bottom, which scrolls by a row once the item has left its place.
// Right after the drop only the items now under the pointer look hovered,
// and the next motion takes the hover along.
TEST_F(MouseDrags, HoverFollowsThePanelThatAMoveShifts)
{
    Watchdog watchdog("hover after a shift", std::chrono::seconds(300));
    QByteArray labels;
    for (int row = 0; row < 60; ++row)
        labels += "<label id=\"row" + QByteArray::number(row) + "\" title=\"Row " + QByteArray::number(row) + "\"/>";
    openProject("<root version=\"2.38\"><signals/><layout>"
                "<lineEdit id=\"entry\" title=\"Entry\"/><label id=\"caption\" title=\"Caption\"/>"
                "<signalGenerator id=\"generator\"><signalGeneratorChannelSine id=\"sine\"/></signalGenerator>"
                "<label id=\"below\" title=\"Below\"/>" +
                labels + "</layout><config/></root>\n");
    QWidget* log = window->getLogDock()->textEdit->viewport();
    // A drop goes after the item it is made on. Moved up onto the line edit,
    // the generator pushes the label down; moved down onto the label below
    // it, it lets that label move up from under the pointer.
    struct Move
    {
        const char* onto;
        int place;
    };
    for (const Move& move : {Move{"entry", 1}, Move{"below", 3}}) {
        SCOPED_TRACE(move.onto);
        Plugin_GuiItem_Widget* generator = item("generator");
        ASSERT_NE(generator, nullptr);
        const QPoint face = pointOn(generator, generator->getInputWidget());
        ASSERT_FALSE(face.isNull());
        ASSERT_TRUE(pointerGesture(face, centre(item(move.onto)), 1));
        ASSERT_NE(item("generator"), nullptr);
        ASSERT_EQ(root()->layout->getChildItems().indexOf(item("generator")), move.place);
        EXPECT_EQ(hoverFaults(), QStringList());
        ASSERT_TRUE(jumpPointer(centre(log)));
        EXPECT_EQ(hoverFaults(), QStringList());
    }

    // Scrolled to the bottom; the pointer never goes near the top rows.
    QAbstractScrollArea* scrolled = nullptr;
    for (QWidget* widget = root()->layout; widget && !scrolled; widget = widget->parentWidget())
        scrolled = qobject_cast<QAbstractScrollArea*>(widget);
    ASSERT_NE(scrolled, nullptr);
    ASSERT_GT(scrolled->verticalScrollBar()->maximum(), 0) << "the panel does not scroll";
    scrolled->verticalScrollBar()->setValue(scrolled->verticalScrollBar()->maximum());
    ASSERT_TRUE(runPostedEvents(3));
    ASSERT_TRUE(jumpPointer(centre(item("row57"))));
    ASSERT_TRUE(pointerGesture(centre(item("row57")), centre(item("row54")), 1));
    EXPECT_EQ(hoverFaults(), QStringList());
    ASSERT_TRUE(jumpPointer(centre(log)));
    EXPECT_EQ(hoverFaults(), QStringList());
    EXPECT_EQ(strayMenus, QStringList());
}

// A drag over a group nested in another and over a second group beside
// them, ended where nothing takes it: outside the window, or over a dock.
// No item is left drawn hovered once the drag is over, however the drag
// began (an item of the panel, one inside the nested group, a kind from
// the tool box, a signal from the browser box): what the screen shows
// agrees with the pointer, not only Qt's marks. In the Lumeno style a
// hovered item is tinted all over, so a group drawn hovered while the drag
// had it marked, around a label the drag left, shows it plainly.
TEST_F(MouseDrags, NoHoverDrawnOnGroupsAfterADragEndsOffThePanel)
{
    Watchdog watchdog("hover drawn after drags ended off the panel", std::chrono::seconds(300));
    openProject("<root version=\"2.38\"><signals><var name=\"speed\" type=\"uint16\" access=\"read-write\"/>"
                "</signals><layout><label id=\"source\" title=\"Source\"/>"
                "<group id=\"row\" title=\"Row\" layout=\"horizontal\">"
                "<group id=\"outer\" title=\"Outer\" layout=\"vertical\"><label id=\"a\" title=\"Outer label\"/>"
                "<group id=\"inner\" title=\"Inner\" layout=\"vertical\"><label id=\"b\" title=\"Inner label\"/>"
                "</group></group>"
                "<group id=\"second\" title=\"Second\" layout=\"vertical\"><label id=\"c\" title=\"Second label\"/>"
                "</group></group><label id=\"top\" title=\"Top\"/></layout><config/></root>\n");
    const QPoint outside = besideWindow();
    ASSERT_EQ(QApplication::widgetAt(outside), nullptr) << "no room beside the window";
    QWidget* log = window->getLogDock()->textEdit->viewport();
    QWidget* browser = browserBox()->getTreeView()->viewport();
    QAction* lumeno = action(QStringLiteral("Lumeno"));
    ASSERT_NE(lumeno, nullptr);
    lumeno->trigger();
    ASSERT_TRUE(runPostedEvents(3));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(runPostedEvents(3));
    DrawnHover drawn;
    // The items showing some part drawn hovered that the pointer is not
    // over.
    auto hoverLeft = [&] {
        QStringList left;
        const auto items = root()->layout->findChildren<Plugin_GuiItem_Widget*>();
        for (Plugin_GuiItem_Widget* shown : items) {
            if (!drawn.hovered.value(shown).isEmpty() && !shown->underMouse())
                left << shown->objectName();
        }
        return left;
    };

    struct Drag
    {
        const char* what;
        std::function<std::vector<QPoint>()> path;
    };
    const std::vector<Drag> drags{
        {"an item of the panel released outside the window",
         [&] {
             return std::vector<QPoint>{centre(item("source")), centre(item("b")), endOf("inner"), endOf("outer"),
                                        endOf("second"), outside};
         }},
        {"an item of the panel released over the log box",
         [&] {
             return std::vector<QPoint>{centre(item("source")), endOf("inner"), endOf("outer"), endOf("second"),
                                        centre(log)};
         }},
        {"an item of the nested group released over the browser box",
         [&] { return std::vector<QPoint>{centre(item("b")), endOf("inner"), endOf("second"), centre(browser)}; }},
        {"an item of the second group released outside the window",
         [&] { return std::vector<QPoint>{centre(item("c")), endOf("second"), endOf("inner"), outside}; }},
        {"a kind from the tool box released outside the window",
         [&] {
             return std::vector<QPoint>{centre(entry(QStringLiteral("Label"))), endOf("inner"), endOf("outer"),
                                        endOf("second"), outside};
         }},
        {"a signal from the browser box released over the log box",
         [&] { return std::vector<QPoint>{signalRow("speed"), endOf("inner"), endOf("second"), centre(log)}; }},
    };
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.what);
        ASSERT_TRUE(pointerGesture(drag.path(), 1));
        EXPECT_TRUE(waitUntil([&] { return hoverFaults().isEmpty(); })) << hoverFaults().join(", ").toStdString();
        // What the marks asked to be drawn again is drawn.
        ASSERT_TRUE(runPostedEvents(3));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        EXPECT_EQ(hoverLeft(), QStringList());
    }
    // Nothing took a drop: the panel is as it was.
    EXPECT_EQ(savedChildren(savedItem(saveAndReadLayout(), "row")), QStringList({"group outer", "group second"}));
    EXPECT_EQ(strayMenus, QStringList());
}

// In edit mode a press on an item's face is held back until it is clear
// whether it moves the item; a click hands it to the widget with the
// release. A click on any part of any item's face leaves no drag behind:
// such a drag would wait for a release that has already come, taking every
// key and click of the window (the File menu, Ctrl+S) until Escape. Each
// part here is one whose widget leaves some press unused: a check box's row
// beside its box and text, a group box's frame, a text box's frame, and the
// right button on controls that take only the left one.
TEST_F(MouseDrags, ClicksOnFacesLeaveNoDragBehind)
{
    Watchdog watchdog("clicks on faces", std::chrono::seconds(300));
    openProject("<root version=\"2.38\"><signals/><layout layout=\"horizontal\">"
                "<group id=\"controls\" layout=\"vertical\">"
                "<checkBox id=\"check\" title=\"Check\"/><comboBox id=\"choice\" title=\"Choice\"/>"
                "<pushButton id=\"push\" title=\"Push\"/><slider id=\"level\" title=\"Level\"/>"
                "<script id=\"script\" title=\"Script\"/>"
                "</group><group id=\"views\" layout=\"vertical\">"
                "<plainTextEdit id=\"plain\" title=\"Plain\"/><textEdit id=\"rich\" title=\"Rich\"/>"
                "<textBrowser id=\"browser\"/>"
                "</group><group id=\"instruments\" layout=\"vertical\">"
                "<signalGenerator id=\"generator\"><signalGeneratorChannelSine id=\"sine\"/></signalGenerator>"
                "<logger id=\"logger\"><loggerChannel id=\"channel\"/></logger>"
                "</group></layout><config/></root>\n");
    LeftDragWatch watch([this] { return root()->layout; });

    struct Click
    {
        const char* id;
        const char* className;
        const char* name;
        bool rightEnd;
        int button;
    };
    const Click clicks[] = {
        {"check", "QCheckBox", "__checkBox", true, 1},
        {"check", "QCheckBox", "__checkBox", false, 3},
        {"choice", "QComboBox", "__comboBox", false, 3},
        {"push", "QPushButton", "__pushButton", false, 3},
        {"level", "QSlider", "__slider", false, 3},
        {"script", "QGroupBox", "", false, 1},
        {"script", "QPushButton", "__execute", false, 3},
        {"plain", "QPlainTextEdit", "__plainTextEdit", false, 1},
        {"rich", "QWidget", "qt_scrollarea_viewport", false, 3},
        {"browser", "QWidget", "qt_scrollarea_viewport", false, 3},
        {"generator", "QCheckBox", "__enable", true, 1},
        {"generator", "QGroupBox", "__group", false, 1},
        {"logger", "QCheckBox", "__enable", true, 1},
        {"logger", "QGroupBox", "__group", false, 1},
    };
    for (const Click& click : clicks) {
        const QString what = QStringLiteral("%1: %2 %3 %4, button %5")
                                 .arg(click.id, click.className, click.name, click.rightEnd ? "right end" : "middle")
                                 .arg(click.button);
        SCOPED_TRACE(what.toStdString());
        Plugin_GuiItem_Widget* shown = item(click.id);
        ASSERT_NE(shown, nullptr);
        QWidget* widget = faceWidget(shown, click.className, QString::fromLatin1(click.name));
        ASSERT_NE(widget, nullptr);
        const QPoint at = click.rightEnd ? rightEnd(widget) : pointOn(shown, widget);
        ASSERT_FALSE(at.isNull());
        const int before = watch.left.size();
        ASSERT_TRUE(pointerGesture(std::vector<QPoint>{at, at}, click.button));
        // A drag left behind is ended by the watch, with Escape.
        ASSERT_TRUE(waitUntil([] { return !QGuiApplication::overrideCursor(); }));
        EXPECT_EQ(watch.left.mid(before), QStringList());
    }

    // The window hears its keys: Ctrl+S saves.
    QFile::remove(projectPath);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", "ctrl+s"}), 0);
    EXPECT_TRUE(waitUntil([this] { return QFile::exists(projectPath); }));
}

// Records that the program has taken in the release of a key.
class KeyReleaseWatch : public QObject
{
public:
    explicit KeyReleaseWatch(int key)
        : key(key)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWindowType() && event->type() == QEvent::KeyRelease
            && static_cast<QKeyEvent*>(event)->key() == key)
            released = true;
        return false;
    }

    const int key;
    bool released = false;
};

// An editing gesture started on a line edit's face (a copy with Ctrl, a
// move, a refused move, one cancelled with Escape) leaves no control of the
// panel with the keyboard: digits and Return typed right after it write no
// signal. A click on the line edit still uses it.
TEST_F(MouseDrags, EditingGesturesLeaveNoControlWithTheKeyboard)
{
    Watchdog watchdog("keyboard after editing gestures", std::chrono::seconds(300));
    openProject("<root version=\"2.38\"><signals><var name=\"setpoint\" type=\"uint16\" access=\"read-write\"/>"
                "</signals><layout>"
                "<group id=\"target\" title=\"Target\" layout=\"vertical\" "
                "style-sheet=\"#target { min-width: 200px; min-height: 150px; }\"/>"
                "<lineEdit id=\"entry\" title=\"Setpoint\" data-in=\"setpoint\" data-out=\"setpoint\"/>"
                "<label id=\"caption\" title=\"Caption\"/><label id=\"other\" title=\"Other\"/>"
                "</layout><config/></root>\n");
    DataItem* setpoint = root()->getDataItem(QStringLiteral("setpoint"));
    ASSERT_NE(setpoint, nullptr);
    // Keys go to the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Types 77 and Return as a user goes on; true once the program took
    // the keys in.
    auto typeDigits = [] {
        KeyReleaseWatch returned(Qt::Key_Return);
        if (QProcess::execute(QStringLiteral("xdotool"), {"key", "7", "7", "Return"}) != 0)
            return false;
        return waitUntil([&returned] { return returned.released; }) && runPostedEvents(3);
    };
    auto panelFocus = [] {
        Plugin_GuiItem_Widget* owner = Plugin_GuiItem_Widget::getGuiElementFromWidget(QApplication::focusWidget());
        return owner ? owner->objectName() + '/' + QApplication::focusWidget()->metaObject()->className()
                     : QString();
    };
    auto face = [this] { return facePoint(item("entry")); };

    struct Gesture
    {
        const char* what;
        std::function<bool()> make;
    };
    const Gesture gestures[] = {
        {"a copy with Ctrl into the group",
         [&] { return pointerGesture(face(), endOf("target"), 1, QStringLiteral("ctrl")); }},
        // Back on itself only once the drag runs: on a loaded machine the
        // motions come in merged, and a way out and back could be a click.
        {"a move refused on the item itself",
         [&] {
             return pointerGestureReleasedWhen({face(), centre(item("caption")), face()}, 1, nullptr, QString(),
                                               GestureKey::afterPress, false, 8, QStringList(), true,
                                               {{}, 1, dragRuns});
         }},
        {"a move cancelled with Escape",
         [&] {
             return pointerGesture({face(), centre(item("caption"))}, 1, QString(), GestureKey::afterPress, true);
         }},
        {"a move into the group", [&] { return pointerGesture(face(), endOf("target"), 1); }},
    };
    auto check = [&](const Gesture& gesture) {
        SCOPED_TRACE(gesture.what);
        ASSERT_NE(item("entry"), nullptr);
        const int before = setpoint->getValue().toInt();
        ASSERT_TRUE(gesture.make());
        ASSERT_TRUE(waitUntil([] { return !QGuiApplication::overrideCursor(); }));
        ASSERT_TRUE(runPostedEvents(3));
        EXPECT_EQ(panelFocus(), QString());
        ASSERT_TRUE(typeDigits());
        EXPECT_EQ(setpoint->getValue().toInt(), before);
    };
    for (const Gesture& gesture : gestures)
        check(gesture);

    // The keys do reach a line edit that was clicked.
    ASSERT_NE(item("entry"), nullptr);
    ASSERT_TRUE(pointerGesture(std::vector<QPoint>{face(), face()}, 1));
    EXPECT_EQ(panelFocus(), QStringLiteral("entry/QLineEdit"));
    ASSERT_TRUE(typeDigits());
    EXPECT_NE(setpoint->getValue().toInt(), 0);
    EXPECT_EQ(strayMenus, QStringList());
}

} // namespace

// A logger that is logging, taken by its frame and released over a group
// that would take it: the drag shows as refused there, the release leaves
// the logger where it was, still logging, and the log says why in one line.
TEST_F(MouseDrags, LoggerThatIsLoggingIsNotMovedAndSaysWhy)
{
    Watchdog watchdog("real mouse move of a logger that is logging", std::chrono::seconds(240));
    openProject(R"(<root version="2.38">
      <signals><var name="speed" type="uint16" access="read-write"/></signals>
      <layout>
        <group id="moved" title="Moved" layout="vertical" style-sheet="#moved { min-width: 200px; min-height: 200px; }"/>
        <logger id="recorder" title="Recorder" path="rec.txt"/>
      </layout>
      <config/>
    </root>)");
    QPointer<Plugin_GuiItem_Widget> logger = item("recorder");
    ASSERT_NE(logger, nullptr);
    auto* box = logger->findChild<QCheckBox*>(QStringLiteral("__enable"));
    ASSERT_NE(box, nullptr);
    box->click();
    ASSERT_TRUE(box->isChecked());

    DragAnswers shown;
    const QPoint target = endOf("moved");
    const QPoint last = target + QPoint(1, 1);
    ASSERT_TRUE(pointerGestureReleasedWhen({centre(logger->getInputWidget()), target}, 1,
                                           [&] { return shown.answered(last); }));
    ASSERT_TRUE(shown.answered(last));
    EXPECT_EQ(shown.answers.last().shape, Qt::ForbiddenCursor);
    const QString refusal = QStringLiteral(">>> WARNING  : Logger 'Recorder' was not moved: it is logging");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logLines(window->getLogDock()->textEdit).count(refusal) == 1; }, waitLimitMs))
        << logLines(window->getLogDock()->textEdit).join('\n').toStdString();
    ASSERT_TRUE(runPostedEvents(3));
    ASSERT_FALSE(logger.isNull());
    EXPECT_EQ(logger->getParentGuiElement(), root()->layout);
    EXPECT_TRUE(item("moved")->getChildItems().isEmpty());
    EXPECT_TRUE(box->isChecked());

    // Released beside the window: a move says why it did not happen, a copy
    // with Ctrl says nothing of the sort. The pointer leaves the window only
    // once the drag has been answered over the panel: a program that takes
    // the gesture in late would start the drag with the pointer outside
    // already, where no window of its own sees the drag, and the drag's loop
    // would take the release alone.
    const QPoint outside = besideWindow();
    ASSERT_EQ(QApplication::widgetAt(outside), nullptr) << "no room beside the window";
    const QStringList leave{"mousemove", "--sync", QString::number(outside.x()), QString::number(outside.y())};
    for (const char* key : {"ctrl", ""}) {
        SCOPED_TRACE(*key ? "a copy" : "a move");
        DragAnswers overPanel;
        ASSERT_TRUE(pointerGestureReleasedWhen(
            {centre(logger->getInputWidget()), target}, 1,
            [&] { return overPanel.answered(last) && QProcess::execute(QStringLiteral("xdotool"), leave) == 0; },
            QString::fromLatin1(key)));
        ASSERT_TRUE(waitUntil([] { return !QGuiApplication::overrideCursor(); }));
        ASSERT_TRUE(runPostedEvents(3));
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logLines(window->getLogDock()->textEdit).count(refusal) == 2; }, waitLimitMs))
        << logLines(window->getLogDock()->textEdit).join('\n').toStdString();
    ASSERT_FALSE(logger.isNull());
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(strayMenus, QStringList());
}

// A browser signal right-dragged over a graph onto a channel's legend
// entry, which the graph draws itself: the cursor shows the drop as taken
// there and the release binds the channel. A signal the channel can not
// take that way (a bit as its output, with Alt) shows as refused there, the
// channel keeps its binding and the log says why in one line.
TEST_F(MouseDrags, RightButtonSignalOnALegendEntryBindsItsChannel)
{
    Watchdog watchdog("real mouse drop on a legend entry", std::chrono::seconds(240));
    openProject(R"(<root version="2.38">
      <signals>
        <var name="speed" type="uint16" access="read-write"/>
        <var name="level" type="uint16" access="read-write"/>
        <var name="on" type="bit" access="read-write"/>
      </signals>
      <layout>
        <graph id="trend" title="Trend" style-sheet="#trend { min-width: 600px; min-height: 400px; }">
          <channel id="line" title="Line" data-in="speed"/>
        </graph>
      </layout>
      <config/>
    </root>)");
    Plugin_GuiItem_Widget* trend = item("trend");
    Plugin_GuiItem_Widget* line = item("line");
    ASSERT_NE(trend, nullptr);
    ASSERT_NE(line, nullptr);
    browserBox()->getTreeView()->expandAll();
    trend->repaint();
    // The channel's legend entry, and a point of the graph's canvas that is
    // no entry, in global coordinates.
    QRect entry;
    QPoint canvas;
    for (int y = 0; y < trend->height(); y += 2) {
        for (int x = 0; x < trend->width(); x += 2) {
            QWidget* under = trend->childWidgetAt(QPoint(x, y));
            if (under == line)
                entry |= QRect(x, y, 1, 1);
            else if (canvas.isNull() && under == trend && trend->childAt(x, y) && x > trend->width() / 3
                     && y > trend->height() / 3)
                canvas = QPoint(x, y);
        }
    }
    ASSERT_FALSE(entry.isEmpty());
    ASSERT_FALSE(canvas.isNull());
    const QPoint onEntry = trend->mapToGlobal(entry.center());
    const QPoint last = onEntry + QPoint(1, 1);

    DragAnswers shown;
    ASSERT_TRUE(pointerGestureReleasedWhen({signalRow("level"), trend->mapToGlobal(canvas), onEntry}, 3,
                                           [&] { return shown.answered(last); }));
    ASSERT_TRUE(shown.answered(last));
    EXPECT_NE(shown.answers.last().shape, Qt::ForbiddenCursor);
    EXPECT_EQ(line->getKavrioProperty("auto-connect").toString(), "level");
    EXPECT_EQ(line->getNameIn(), "level");

    shown.answers.clear();
    ASSERT_TRUE(pointerGestureReleasedWhen({signalRow("on"), trend->mapToGlobal(canvas), onEntry}, 3,
                                           [&] { return shown.answered(last); }, QStringLiteral("alt")));
    ASSERT_TRUE(shown.answered(last));
    EXPECT_EQ(shown.answers.last().shape, Qt::ForbiddenCursor);
    const QString refusal = QStringLiteral(
        ">>> WARNING  : Graph Channel 'Line' was not bound to signal 'on' (bit) as its output: Graph Channel has no "
        "output");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logLines(window->getLogDock()->textEdit).count(refusal) == 1; }, waitLimitMs))
        << logLines(window->getLogDock()->textEdit).join('\n').toStdString();
    EXPECT_EQ(line->getNameIn(), "level");
    EXPECT_EQ(line->getNameOut(), "");

    const QDomElement layout = saveAndReadLayout();
    ASSERT_FALSE(layout.isNull());
    EXPECT_EQ(savedProperty(savedItem(layout, "line"), "auto-connect"), "level");
    EXPECT_EQ(strayMenus, QStringList());
}

// A line edit being typed in (555, no Return) and then dragged by its field
// (onto itself, cancelled with Escape, copied with Ctrl into a group) ends
// its edit as a focus-out ends it: nothing is written, the field shows its
// signal's value again and goes on showing the values that come.
TEST_F(MouseDrags, DragEndsTheEditOfALineEditBeingTypedIn)
{
    Watchdog watchdog("real mouse drags of a line edit being typed in", std::chrono::seconds(300));
    openProject("<root version=\"2.38\"><signals><var name=\"setpoint\" type=\"uint16\" access=\"read-write\"/>"
                "</signals><layout>"
                "<group id=\"target\" title=\"Target\" layout=\"vertical\" "
                "style-sheet=\"#target { min-width: 200px; min-height: 150px; }\"/>"
                "<lineEdit id=\"entry\" title=\"Setpoint\" data-in=\"setpoint\" data-out=\"setpoint\"/>"
                "<label id=\"caption\" title=\"Caption\"/>"
                "</layout><config/></root>\n");
    DataItem* setpoint = root()->getDataItem(QStringLiteral("setpoint"));
    ASSERT_NE(setpoint, nullptr);
    RecordingOwner writer;
    ASSERT_TRUE(writer.attach(setpoint));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Plugin_GuiItem_Widget* entry = item("entry");
    ASSERT_NE(entry, nullptr);
    auto* field = qobject_cast<QLineEdit*>(entry->getInputWidget());
    ASSERT_NE(field, nullptr);
    auto face = [field] { return centre(field); };

    struct Gesture
    {
        const char* what;
        std::function<bool()> make;
    };
    const Gesture gestures[] = {
        // Back on itself only once the drag runs, as above.
        {"onto itself",
         [&] {
             return pointerGestureReleasedWhen({face(), centre(item("caption")), face()}, 1, nullptr, QString(),
                                               GestureKey::afterPress, false, 8, QStringList(), true,
                                               {{}, 1, dragRuns});
         }},
        {"cancelled with Escape",
         [&] {
             return pointerGesture({face(), centre(item("caption"))}, 1, QString(), GestureKey::afterPress, true);
         }},
        {"copied with Ctrl into the group", [&] { return pointerGesture(face(), endOf("target"), 1, "ctrl"); }},
    };
    quint64 value = 10;
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.what);
        writer.write(++value);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == QString::number(value); }, waitLimitMs));
        // Clicked and typed in, without Return.
        ASSERT_TRUE(pointerGesture(std::vector<QPoint>{face(), face()}, 1));
        ASSERT_EQ(QApplication::focusWidget(), field);
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", "End", "5", "5", "5"}), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->text().endsWith(QStringLiteral("555")); }, waitLimitMs));
        const int writes = writer.values.size();

        ASSERT_TRUE(gesture.make());
        ASSERT_TRUE(waitUntil([] { return !QGuiApplication::overrideCursor(); }));
        ASSERT_TRUE(runPostedEvents(3));
        ASSERT_EQ(item("entry"), entry);
        EXPECT_NE(QApplication::focusWidget(), field);
        EXPECT_EQ(field->text(), QString::number(value));
        EXPECT_EQ(writer.values.size(), writes);
        writer.write(++value);
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QString::number(value); }, waitLimitMs))
            << field->text().toStdString();
    }
    EXPECT_EQ(strayMenus, QStringList());
}

// Every item's controls follow one rule in edit mode: an oscilloscope taken
// by a field or its Time/Div box, a graph by its Run/Stop box or one of its
// buttons, a logger by its enable box, a script by its Execute button moves
// as when taken by its frame; the control is left as it was, and no field
// keeps the keyboard, so keys typed next change nothing.
TEST_F(MouseDrags, ItemControlsMoveTheirItem)
{
    Watchdog watchdog("real mouse moves of items by their controls", std::chrono::seconds(480));
    const std::vector<ItemControl> rows = itemControls();
    // How the control stands, as a user sees it.
    const auto stateOf = [](QWidget* control) {
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            return QStringLiteral("checked=%1").arg(button->isChecked());
        if (auto* field = qobject_cast<QLineEdit*>(control))
            return QStringLiteral("text=%1 selected=%2").arg(field->text(), field->selectedText());
        if (auto* box = qobject_cast<QComboBox*>(control))
            return QStringLiteral("current=%1").arg(box->currentIndex());
        return QStringLiteral("?");
    };
    QByteArray opened;
    const char* into = "right";
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.item) + " " + row.control);
        if (opened != row.item) {
            opened = row.item;
            openProject(R"(<root version="2.38">
              <signals><var name="reply" type="char" access="read-write"/></signals>
              <layout>
                <group id="left" title="Left" layout="vertical" style-sheet="#left { min-height: 120px; }"/>
                <group id="right" title="Right" layout="vertical" style-sheet="#right { min-height: 120px; }"/>
                )" + opened + R"(
              </layout>
              <config/>
            </root>)");
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        into = qstrcmp(into, "left") == 0 ? "right" : "left";
        Plugin_GuiItem_Widget* subject = item("subject");
        ASSERT_NE(subject, nullptr);
        QWidget* control = controlOf(subject, row.control);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible());
        const QString before = stateOf(control);
        const QPoint from = control->mapToGlobal(QPoint(6, control->height() / 2));
        ASSERT_EQ(QApplication::widgetAt(from), control);
        ASSERT_TRUE(pointerGesture({from, from + QPoint(60, 0), endOf(into)}, 1));
        ASSERT_TRUE(waitUntil([&] { return item("subject") && item("subject")->getParentGuiElement() == item(into); }))
            << "not moved";
        ASSERT_TRUE(runPostedEvents(3));
        EXPECT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(QApplication::focusWidget()), nullptr);
        // The moved item is a new one; its control shows what the old one's did.
        QWidget* after = controlOf(item("subject"), row.control);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(stateOf(after), before);
    }
    // Keys typed now go to no part of the script moved last.
    auto* script = item("subject")->findChild<QPlainTextEdit*>(QStringLiteral("__script"));
    ASSERT_NE(script, nullptr);
    const QString scriptBefore = script->toPlainText();
    KeyReleaseWatch returned(Qt::Key_Return);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", "7", "7", "Down", "Down", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&returned] { return returned.released; }) && runPostedEvents(3));
    EXPECT_EQ(script->toPlainText(), scriptBefore);
    EXPECT_EQ(strayMenus, QStringList());
}

// A browser signal right-dragged with Shift onto an oscilloscope's legend
// entry, straight onto it or over the oscilloscope first: the entry stands
// for the channel, which takes no signal, so the cursor shows refused
// there, the oscilloscope keeps its input and the log names the channel in
// one line each time.
TEST_F(MouseDrags, RightButtonSignalOnAnOscilloscopeLegendEntryNamesItsChannel)
{
    Watchdog watchdog("real mouse drop on an oscilloscope legend entry", std::chrono::seconds(240));
    openProject(R"(<root version="2.38">
      <signals>
        <var name="reply" type="char" access="read-write"/>
        <var name="other" type="char" access="read-write"/>
      </signals>
      <layout>
        <oscilloscope id="scope" title="Scope" data-in="reply">
          <oscilloscopeChannel id="first" title="First" visible="yes"/>
        </oscilloscope>
      </layout>
      <config/>
    </root>)");
    Plugin_GuiItem_Widget* scope = item("scope");
    Plugin_GuiItem_Widget* first = item("first");
    ASSERT_NE(scope, nullptr);
    ASSERT_NE(first, nullptr);
    browserBox()->getTreeView()->expandAll();
    scope->repaint();
    QRect entry;
    QPoint canvas;
    for (int y = 0; y < scope->height(); y += 2) {
        for (int x = 0; x < scope->width(); x += 2) {
            QWidget* under = scope->childWidgetAt(QPoint(x, y));
            if (under == first)
                entry |= QRect(x, y, 1, 1);
            else if (canvas.isNull() && under == scope && scope->childAt(x, y) && x > scope->width() / 4
                     && y > scope->height() / 3)
                canvas = QPoint(x, y);
        }
    }
    ASSERT_FALSE(entry.isEmpty());
    ASSERT_FALSE(canvas.isNull());
    const QPoint onEntry = scope->mapToGlobal(entry.center());
    const QPoint last = onEntry + QPoint(1, 1);
    const QString refusal = QStringLiteral(
        ">>> WARNING  : Oscilloscope Channel 'first' was not bound to signal 'other' (char) as its input: "
        "Oscilloscope Channel has no input");
    const struct
    {
        const char* what;
        std::vector<QPoint> path;
        int steps;
    } drags[] = {
        {"straight onto the entry", {signalRow("other"), onEntry}, 1},
        {"over the oscilloscope onto the entry", {signalRow("other"), scope->mapToGlobal(canvas), onEntry}, 3},
    };
    int said = 0;
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.what);
        DragAnswers shown;
        ASSERT_TRUE(pointerGestureReleasedWhen(drag.path, 3, [&] { return shown.answered(last); },
                                               QStringLiteral("shift"), GestureKey::afterPress, false, drag.steps));
        ASSERT_TRUE(shown.answered(last));
        EXPECT_EQ(shown.answers.last().shape, Qt::ForbiddenCursor);
        ++said;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return logLines(window->getLogDock()->textEdit).count(refusal) == said; }, waitLimitMs))
            << logLines(window->getLogDock()->textEdit).join('\n').toStdString();
        EXPECT_EQ(scope->getNameIn(), QStringLiteral("reply"));
        EXPECT_EQ(first->getNameIn(), QString());
    }
    EXPECT_EQ(strayMenus, QStringList());
}

// Where the release would do nothing the cursor shows the drop as refused:
// an item copied with Ctrl onto the tool box (the tool box deletes only what
// is moved onto it), a group onto one of its own items. Both stay where they
// were.
TEST_F(MouseDrags, CursorShowsRefusedWhereTheReleaseDoesNothing)
{
    Watchdog watchdog("real mouse drags that do nothing", std::chrono::seconds(240));
    const struct
    {
        const char* what;
        std::function<std::vector<QPoint>()> path;
        const char* key;
        const char* dragged;
    } drags[] = {
        {"a copy onto the tool box", [&] { return std::vector<QPoint>{facePoint(item("entry")), centre(toolBox())}; },
         "ctrl", "entry"},
        {"a group onto its own item",
         [&] { return std::vector<QPoint>{groupTitle("bindings"), centre(item("plain"))}; }, "", "bindings"},
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.what);
        QPointer<Plugin_GuiItem_Widget> dragged = item(drag.dragged);
        ASSERT_NE(dragged, nullptr);
        Plugin_GuiItem_Widget* parent = dragged->getParentGuiElement();
        const int place = parent->getChildItems().indexOf(dragged);
        const std::vector<QPoint> path = drag.path();
        const QPoint last = path.back() + QPoint(1, 1);
        DragAnswers shown;
        ASSERT_TRUE(pointerGestureReleasedWhen(path, 1, [&] { return shown.answered(last); },
                                               QString::fromLatin1(drag.key)));
        ASSERT_TRUE(shown.answered(last));
        EXPECT_EQ(shown.answers.last().shape, Qt::ForbiddenCursor);
        ASSERT_TRUE(runPostedEvents(3));
        EXPECT_EQ(item(drag.dragged), dragged.data());
        EXPECT_EQ(parent->getChildItems().indexOf(dragged), place);
    }
    EXPECT_EQ(strayMenus, QStringList());
}
