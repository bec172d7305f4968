// Items dragged with a real mouse from one program window into another's: this
// process's window on the left of a virtual display (xvfb-run, no window
// manager), a second program process on the right, both in edit mode. The
// second one is the real program, driven through its test plug-in (its
// window's place, the points of its items and tool box, its save). Each case
// drags the group "gauges", which holds bound labels and a group, then saves
// both projects through their own commands and reads both files back.
//
// Elsewhere it skips: it needs the X11 platform and xdotool.
#include "ConfigHandler.h"
#include "DataMap.h"
#include "GuiItemPool.h"
#include "CommandLine.h"
#include "LogWindow.h"
#include "MainWindow.h"
#include "PointerGesture.h"
#include "Plugin_GuiItem_Widget.h"
#include "QtPrinters.h"
#include "SavedItems.h"
#include "SettingsHome.h"
#include "ToolBox.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QString configHome = settingsHome();

// The group dragged between the windows: two labels bound to signals and a
// group with a third.
const QByteArray firstProject = R"(<root version="2.38">
    <signals>
        <var name="speed" type="uint16" access="read-write"/>
        <var name="level" type="uint16" access="read-write"/>
    </signals>
    <layout>
        <group id="gauges" title="Gauges" layout="vertical" style-sheet="#gauges { min-height: 220px; }">
            <label id="speedShown" title="Speed" data-in="speed"/>
            <label id="levelShown" title="Level" data-in="level"/>
            <group id="inner" title="Inner" layout="vertical">
                <label id="innerShown" title="Inner" data-in="speed"/>
            </group>
        </group>
        <label id="aside" title="Aside"/>
    </layout>
    <config/>
</root>
)";

const QByteArray secondProject = R"(<root version="2.38">
    <signals>
        <var name="speed" type="uint16" access="read-write"/>
        <var name="level" type="uint16" access="read-write"/>
    </signals>
    <layout>
        <group id="bay" title="Bay" layout="vertical" style-sheet="#bay { min-height: 220px; }">
            <label id="landing" title="Landing"/>
        </group>
    </layout>
    <config/>
</root>
)";

// The dragged group as a file holds it: its children, and those of its
// group, with the labels' bindings.
struct SavedGroup
{
    QStringList children;
    QStringList innerChildren;
    QStringList bindings;
};

SavedGroup savedGauges(const QDomElement& layout)
{
    const QDomElement gauges = savedItem(layout, QStringLiteral("gauges"));
    SavedGroup saved;
    if (gauges.isNull())
        return saved;
    saved.children = savedChildren(gauges);
    saved.innerChildren = savedChildren(savedItem(gauges, QStringLiteral("inner")));
    for (const char* id : {"speedShown", "levelShown", "innerShown"})
        saved.bindings << savedProperty(savedItem(gauges, QString::fromLatin1(id)), QStringLiteral("data-in"));
    return saved;
}

QDomElement readLayout(const QString& path, QDomDocument& document)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_TRUE(document.setContent(&file)) << path.toStdString();
    return document.documentElement().firstChildElement(QStringLiteral("layout"));
}

QPoint parsePoint(const QString& answer)
{
    const QStringList words = answer.split(QLatin1Char(' '));
    if (words.size() < 2)
        return QPoint();
    bool xRead = false;
    bool yRead = false;
    const QPoint point(words.at(words.size() - 2).toInt(&xRead), words.last().toInt(&yRead));
    return xRead && yRead ? point : QPoint();
}

// The second program: the real one, from a folder of its own with the real
// plug-ins and the window driver as its test plug-in.
class OtherWindow
{
public:
    bool start(const QString& projectPath, const QString& workFolder)
    {
        if (!host.isValid())
            return false;
        const QString program = host.filePath(QStringLiteral("kavrio"));
        if (!QFile::copy(QStringLiteral(KAVRIO_PROGRAM), program))
            return false;
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        if (!QFile::link(QStringLiteral(KAVRIO_PLUGIN_FOLDER), host.filePath(QStringLiteral("plugins"))))
            return false;
        if (!QFile::copy(QStringLiteral(KAVRIO_WINDOW_DRIVER), host.filePath(QStringLiteral("kavrioTest.so"))))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAVRIO_DRIVER_GEOMETRY"), QStringLiteral("640,0,630,1000"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), workFolder + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), workFolder + QStringLiteral("/cache"));
        // What the program leaves to the system at its end is not looked at.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, {QStringLiteral("-f"), projectPath});
        return process.waitForStarted(waitLimitMs) && !ask(QString(), QStringLiteral("ready")).isNull();
    }

    ~OtherWindow()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.write("quit\n");
        if (!process.waitForFinished(waitLimitMs)) {
            process.kill();
            process.waitForFinished(waitLimitMs);
        }
    }

    // Sends the command (none when empty) and returns the first answer line
    // that begins with `answer`, without the driver's prefix; null when none
    // came within the limit.
    QString ask(const QString& command, const QString& answer)
    {
        if (!command.isEmpty())
            process.write(command.toUtf8() + '\n');
        const QString wanted = QStringLiteral("driver: ") + answer;
        QString found;
        waitUntil([&] {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                output << line;
                if (found.isNull() && line.startsWith(wanted))
                    found = line.mid(8);
            }
            return !found.isNull() || process.state() == QProcess::NotRunning;
        });
        return found;
    }

    // The global centre of the panel item of that id; null when it has none.
    QPoint where(const QString& id)
    {
        const QString answer = ask(QStringLiteral("where ") + id, QStringLiteral("where ") + id);
        return answer.endsWith(QLatin1String(" none")) ? QPoint() : parsePoint(answer);
    }

    QString log() { return output.join(QLatin1Char('\n')) + QString::fromUtf8(process.readAllStandardError()); }

    QTemporaryDir host;
    QProcess process;
    QStringList output;
};

class TwoWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = realPointerMissing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        ASSERT_FALSE(configHome.isEmpty());
        ASSERT_TRUE(folder.isValid());
        firstPath = writeProject(QStringLiteral("first.Kavrio"), firstProject);
        secondPath = writeProject(QStringLiteral("second.Kavrio"), secondProject);

        describeCommandLine(parser);
        ASSERT_TRUE(parser.parse({QStringLiteral("kavrio"), QStringLiteral("-f"), firstPath}));
        window = std::make_unique<MainWindow>(&parser);
        window->move(0, 0);
        window->resize(630, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QAction* editMode = action(QStringLiteral("Edit Mode"));
        ASSERT_NE(editMode, nullptr);
        if (!editMode->isChecked())
            editMode->trigger();
        ASSERT_TRUE(window->getDataMap()->isEditMode());
        window->findChild<ToolBox*>(QStringLiteral("toolBox"))->show();
        ASSERT_TRUE(runPostedEvents(3));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(runPostedEvents(3));
        ASSERT_NE(item("gauges"), nullptr);

        ASSERT_TRUE(other.start(secondPath, folder.path())) << other.log().toStdString();
    }

    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
    }

    QString writeProject(const QString& name, const QByteArray& text) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        return path;
    }

    QAction* action(const QString& text) const
    {
        for (QAction* candidate : window->findChildren<QAction*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }

    Plugin_GuiItem_Widget* item(const char* id) const
    {
        ConfigHandler* root = window->getDataMap()->getConfigHandler();
        return root->layout ? root->layout->findChild<Plugin_GuiItem_Widget*>(QString::fromLatin1(id)) : nullptr;
    }

    // Where the group is taken: its title, which is none of its items.
    QPoint groupTitle() const
    {
        Plugin_GuiItem_Widget* gauges = item("gauges");
        return gauges->mapToGlobal(QPoint(gauges->width() / 2, 6));
    }

    // Drags the group with the left button (and the key, if any) to `to`,
    // over this window's panel and then the other window.
    void dragGaugesTo(const QPoint& to, const QString& key = QString())
    {
        ASSERT_FALSE(to.isNull()) << other.log().toStdString();
        const QPoint from = groupTitle();
        ASSERT_TRUE(pointerGesture({from, from + QPoint(0, 40), QPoint(500, from.y() + 40), to}, 1, key));
    }

    // Saves both projects through their windows' own commands.
    void saveBoth()
    {
        QAction* save = action(QStringLiteral("&Save Configuration..."));
        ASSERT_NE(save, nullptr);
        save->trigger();
        ASSERT_FALSE(other.ask(QStringLiteral("save"), QStringLiteral("saved")).isNull()) << other.log().toStdString();
    }

    QTemporaryDir folder;
    QString firstPath;
    QString secondPath;
    QCommandLineParser parser;
    std::unique_ptr<MainWindow> window;
    OtherWindow other;
};

const SavedGroup wholeGauges{{"label speedShown", "label levelShown", "group inner"},
                             {"label innerShown"},
                             {"speed", "level", "speed"}};

void expectWhole(const SavedGroup& saved, const char* where)
{
    EXPECT_EQ(saved.children, wholeGauges.children) << where;
    EXPECT_EQ(saved.innerChildren, wholeGauges.innerChildren) << where;
    EXPECT_EQ(saved.bindings, wholeGauges.bindings) << where;
}

} // namespace

// Without Ctrl the group leaves this window for the other one, whole: its
// labels, its group, their bindings by path.
TEST_F(TwoWindows, MoveLeavesTheItemWholeInExactlyOneWindow)
{
    dragGaugesTo(other.where(QStringLiteral("landing")));
    // This window lets go of it once the other has said it took it.
    EXPECT_TRUE(waitUntil([&] { return !other.where(QStringLiteral("gauges")).isNull(); })) << other.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !item("gauges"); }));
    saveBoth();

    QDomDocument first;
    QDomDocument second;
    const QDomElement firstLayout = readLayout(firstPath, first);
    const QDomElement secondLayout = readLayout(secondPath, second);
    EXPECT_TRUE(savedItem(firstLayout, QStringLiteral("gauges")).isNull());
    EXPECT_EQ(savedChildren(firstLayout), QStringList({"label aside"}));
    EXPECT_EQ(savedChildren(savedItem(secondLayout, QStringLiteral("bay"))),
              QStringList({"label landing", "group gauges"}));
    expectWhole(savedGauges(secondLayout), "the other window");
}

// With Ctrl the other window gets a copy and this one keeps its item.
TEST_F(TwoWindows, CopyKeepsTheItemInBothWindows)
{
    dragGaugesTo(other.where(QStringLiteral("landing")), QStringLiteral("ctrl"));
    EXPECT_TRUE(waitUntil([&] { return !other.where(QStringLiteral("gauges")).isNull(); })) << other.log().toStdString();
    saveBoth();

    QDomDocument first;
    QDomDocument second;
    expectWhole(savedGauges(readLayout(firstPath, first)), "this window");
    expectWhole(savedGauges(readLayout(secondPath, second)), "the other window");
}

// The other window's tool box deletes only its own items: one from this
// window is refused there, moved or copied, and stays where it was.
TEST_F(TwoWindows, OtherWindowsToolBoxLeavesTheItemAlone)
{
    for (const QString& key : {QString(), QStringLiteral("ctrl")}) {
        SCOPED_TRACE(key.isEmpty() ? "move" : "copy");
        dragGaugesTo(parsePoint(other.ask(QStringLiteral("toolbox"), QStringLiteral("toolbox"))), key);
        ASSERT_NE(item("gauges"), nullptr);
        saveBoth();

        QDomDocument first;
        QDomDocument second;
        expectWhole(savedGauges(readLayout(firstPath, first)), "this window");
        EXPECT_TRUE(savedItem(readLayout(secondPath, second), QStringLiteral("gauges")).isNull());
    }
}
