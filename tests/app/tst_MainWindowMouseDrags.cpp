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
#include "MainWindow.h"
#include "PointerGesture.h"
#include "Plugin_GuiItem_Widget.h"
#include "QtPrinters.h"
#include "SettingsHome.h"
#include "SliderHandle.h"
#include "ToolBox.h"
#include "Watchdog.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDomDocument>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
        // The docks and the panel settle in a few passes.
        QTest::qWait(300);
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

    static bool gesture(QPoint from, QPoint to, int button, const QString& key = QString())
    {
        return pointerGesture(from, to, button, key);
    }

    QTimer menuCloser;
    QStringList strayMenus;
    QTemporaryDir folder;
    QString projectPath;
    QCommandLineParser parser;
    std::unique_ptr<MainWindow> window;
};

// The right button: a palette entry dropped on an item replaces it, a
// browser signal dropped on an item binds it (through auto-connect, with
// Shift as its input). Dragged by their faces, a push button and a slider
// move into the other group, in the order they are dropped. The saved file
// shows it all.
TEST_F(MouseDrags, RightButtonDropsAndFaceDragsReachTheSavedFile)
{
    Watchdog watchdog("real mouse drags", std::chrono::seconds(240));

    QLabel* checkBoxEntry = entry(QStringLiteral("Check Box"));
    ASSERT_NE(checkBoxEntry, nullptr);
    ASSERT_NE(item("replaced"), nullptr);
    ASSERT_TRUE(gesture(centre(checkBoxEntry), centre(item("replaced")), 3));
    ASSERT_NE(item("replaced"), nullptr);
    EXPECT_EQ(item("replaced")->getObjectType(), "checkBox");

    ASSERT_TRUE(gesture(signalRow("speed"), centre(item("plain")), 3));
    EXPECT_EQ(item("plain")->getKavrioProperty("auto-connect").toString(), "speed");
    ASSERT_TRUE(gesture(signalRow("speed"), centre(item("shifted")), 3, QStringLiteral("shift")));
    EXPECT_EQ(item("shifted")->getNameIn(), "speed");

    QPointer<Plugin_GuiItem_Widget> go = item("go");
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(gesture(centre(go->getInputWidget()), centre(item("moved")), 1));
    EXPECT_TRUE(go.isNull());
    auto* slider = qobject_cast<QSlider*>(item("level")->getInputWidget());
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(gesture(handleCentre(slider), centre(item("moved")) + QPoint(0, 40), 1));
    ASSERT_NE(item("go"), nullptr);
    auto* button = qobject_cast<QPushButton*>(item("go")->getInputWidget());
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isDown());

    if (qEnvironmentVariableIsSet("KAVRIO_GRAB"))
        window->screen()->grabWindow(0).save(qEnvironmentVariable("KAVRIO_GRAB"));

    QAction* save = action(QStringLiteral("&Save Configuration..."));
    ASSERT_NE(save, nullptr);
    save->trigger();
    QFile file(projectPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument saved;
    ASSERT_TRUE(saved.setContent(&file));
    const QDomElement layout = saved.documentElement().firstChildElement(QStringLiteral("layout"));
    ASSERT_FALSE(layout.isNull());

    EXPECT_EQ(savedChildren(savedItem(layout, "bindings")),
              QStringList({"checkBox replaced", "label plain", "label shifted"}));
    const QDomElement plain = savedItem(layout, "plain");
    EXPECT_EQ(savedProperty(plain, "auto-connect"), "speed");
    const QDomElement shifted = savedItem(layout, "shifted");
    EXPECT_EQ(savedProperty(shifted, "data-in"), "speed");
    EXPECT_EQ(savedProperty(shifted, "auto-connect"), "");
    EXPECT_EQ(savedChildren(savedItem(layout, "controls")), QStringList());
    EXPECT_EQ(savedChildren(savedItem(layout, "moved")), QStringList({"pushButton go", "slider level"}));
    EXPECT_EQ(strayMenus, QStringList());
}

// A push button dragged by its face while a script asks for another
// project: the load waits for the drop, which lands in the project it was
// aimed at; then the other project opens, deleting the button and its item,
// whose event filter started the drag.
TEST_F(MouseDrags, FaceDragWhileAnotherProjectIsAskedFor)
{
    Watchdog watchdog("face drag with a load");
    const QString otherPath = folder.filePath(QStringLiteral("other.Kavrio"));
    QFile other(otherPath);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("<root version=\"2.38\"><signals/><layout><label id=\"elsewhere\"/></layout><config/></root>\n");
    other.close();
    QPointer<Plugin_GuiItem_Widget> go = item("go");
    ASSERT_NE(go, nullptr);
    QPointer<QWidget> button = go->getInputWidget();

    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!asked && go && go->findChild<QDrag*>()) {
            asked = true;
            root()->executeScript("{openProject:" + otherPath + "}");
        }
    });
    poll.start(20);
    // The window and then the widget under the pointer see the drop.
    QString fileAtDrop;
    DropRecorder recorder([&] { fileAtDrop = window->getDataMap()->path(); });

    ASSERT_TRUE(gesture(centre(button), centre(item("moved")), 1));
    EXPECT_TRUE(asked);
    EXPECT_EQ(fileAtDrop, projectPath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->getDataMap()->path() == otherPath; }, 10000));
    EXPECT_NE(item("elsewhere"), nullptr);
    EXPECT_TRUE(go.isNull());
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(strayMenus, QStringList());
}

} // namespace
