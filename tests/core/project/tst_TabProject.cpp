// Tabs of the real widget plug-in in a loaded project: a tab change runs the
// shown page's on-focus script through the layout pool into the project's
// script executor, closing the project runs none, and saving the project
// under a new name takes the relative scripts along ("\"-separated ones
// included).
#include "ScriptProject.h"

#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

const QByteArray tabProject = R"(
  <signals>
    <var name="x" type="uint32" default="0"/>
  </signals>
  <layout>
    <tab id="tabs">
      <tabPage id="one" title="One" on-focus="one.script"/>
      <tabPage id="two" title="Two" on-focus="scripts\two.script"/>
      <tabPage id="three" title="Three"/>
    </tab>
  </layout>
  <config/>)";

class TabProject : public ScriptProject
{
public:
    void SetUp() override
    {
        ScriptProject::SetUp();
        ASSERT_TRUE(QDir(folder.path()).mkdir("scripts"));
        ASSERT_TRUE(writeFile(path("one.script"), "x = 1\n"));
        ASSERT_TRUE(writeFile(path("scripts/two.script"), "x = 2\n"));
        ASSERT_TRUE(openShown(tabProject)) << messages.texts().join('\n').toStdString();
    }

    QTabWidget* tabs() const { return widgetOf<QTabWidget>("tabs", "__tab"); }

    // Shows the tab by a click on it, as the user does.
    void clickTab(int index)
    {
        QTabBar* bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }

    quint64 x() const { return signal("x")->getValue().toULongLong(); }

    // The loader's lines that announce an on-focus script.
    QStringList scriptsAnnounced() const
    {
        return messages.texts(QtInfoMsg).filter(QRegularExpression("^Executing .*\\.script'$"));
    }
};

} // namespace

TEST_F(TabProject, TabChangeRunsThePagesScriptThroughTheExecutor)
{
    ASSERT_NE(tabs(), nullptr);
    ASSERT_EQ(tabs()->count(), 3);
    EXPECT_EQ(tabs()->tabText(1), "Two");
    // The first page became current while the project loaded: nothing ran.
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(x(), 0u);

    // The "\"-separated path is found below the project folder.
    clickTab(1);
    EXPECT_EQ(x(), 2u);
    clickTab(0);
    EXPECT_EQ(x(), 1u);
    // A page without a script runs nothing.
    clickTab(2);
    EXPECT_EQ(x(), 1u);
    EXPECT_EQ(scriptsAnnounced().size(), 2);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty())
        << log.texts(QvLog_Interface::Type_error).join('\n').toStdString();
}

// Closing deletes the pages one by one, each making another tab current:
// none of their scripts runs.
TEST_F(TabProject, ClosingTheProjectRunsNoScript)
{
    clickTab(2);
    messages.clear();
    map->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(scriptsAnnounced().isEmpty()) << scriptsAnnounced().join('\n').toStdString();
    EXPECT_FALSE(map->isFileLoaded());
}

TEST_F(TabProject, SaveAsTakesTheRelativeScriptsAlong)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    ASSERT_TRUE(map->saveAs(other.filePath("moved.Kavrio")));

    QFile one(other.filePath("one.script"));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), "x = 1\n");
    QFile two(other.filePath("scripts/two.script"));
    ASSERT_TRUE(two.open(QIODevice::ReadOnly));
    EXPECT_EQ(two.readAll(), "x = 2\n");
    // The moved project names the scripts as they were given.
    QFile project(other.filePath("moved.Kavrio"));
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    const QByteArray text = project.readAll();
    EXPECT_TRUE(text.contains(R"(on-focus="scripts\two.script")")) << text.toStdString();

    // The pages read their scripts from the new folder now.
    ASSERT_TRUE(writeFile(other.filePath("one.script"), "x = 11\n"));
    clickTab(1);
    clickTab(0);
    EXPECT_EQ(x(), 11u);
}
