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
#include "LogBox.h"
#include "LogWindow.h"
#include "MainWindow.h"
#include "PointerGesture.h"
#include "Plugin_GuiItem_Widget.h"
#include "QtPrinters.h"
#include "SettingsHome.h"
#include "SignalFixtures.h"
#include "SliderHandle.h"
#include "ToolBox.h"
#include "Watchdog.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QCursor>
#include <QDomDocument>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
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

// A property of a saved item: its attribute, else its entry in the item's
// configuration element.
QString savedProperty(const QDomElement& element, const QString& key)
{
    if (element.hasAttribute(key))
        return element.attribute(key);
    return element.firstChildElement(QStringLiteral("item-configuration")).firstChildElement(key).text();
}

// The saved children of a panel item, as "kind id".
QStringList savedChildren(const QDomElement& element)
{
    QStringList children;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() != QLatin1String("item-configuration"))
            children << child.tagName() + ' ' + savedProperty(child, QStringLiteral("id"));
    }
    return children;
}

// The saved panel item of that id, below the element.
QDomElement savedItem(const QDomElement& element, const QString& id)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("item-configuration"))
            continue;
        if (savedProperty(child, QStringLiteral("id")) == id)
            return child;
        const QDomElement found = savedItem(child, id);
        if (!found.isNull())
            return found;
    }
    return QDomElement();
}

class MouseDrags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "real drags need the X11 platform (xvfb-run with QT_QPA_PLATFORM=xcb)";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is missing: scripts/install-deps.sh installs it";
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

    // The cursor the drag shows, as each move finds it: the last one was
    // made over the group's title.
    QList<Qt::CursorShape> shown;
    const DropRecorder cursors(
        [&shown] {
            if (const QCursor* cursor = QGuiApplication::overrideCursor())
                shown << cursor->shape();
        },
        QEvent::DragMove);

    QLabel* checkBoxEntry = entry(QStringLiteral("Check Box"));
    ASSERT_NE(checkBoxEntry, nullptr);
    ASSERT_TRUE(pointerGesture(centre(checkBoxEntry), title, 3));
    ASSERT_FALSE(views.isNull());
    EXPECT_EQ(views->getObjectType(), "group");
    EXPECT_EQ(views->getChildItems(), held);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), Qt::ForbiddenCursor);
    const QString refusal = QStringLiteral(
        ">>> WARNING  : Group box 'Views' was not replaced by Check Box: it holds 4 items and Check Box can not hold "
        "them");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logLines(window->getLogDock()->textEdit).count(refusal) == 1; }, waitLimitMs))
        << logLines(window->getLogDock()->textEdit).join('\n').toStdString();

    shown.clear();
    QLabel* groupEntry = entry(QStringLiteral("Group box"));
    ASSERT_NE(groupEntry, nullptr);
    ASSERT_TRUE(pointerGesture(centre(groupEntry), title, 3));
    EXPECT_TRUE(views.isNull());
    ASSERT_NE(item("views"), nullptr);
    EXPECT_EQ(item("views")->getObjectType(), "group");
    EXPECT_EQ(item("views")->title(), "Views");
    EXPECT_EQ(item("views")->getParentGuiElement(), root()->layout);
    EXPECT_EQ(item("views")->getChildItems(), held);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_NE(shown.last(), Qt::ForbiddenCursor);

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

} // namespace
