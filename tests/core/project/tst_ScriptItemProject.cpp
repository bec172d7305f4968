// The script item of the real widget plug-in in a loaded project: a click
// runs its script through the project's executor, and the project's save
// writes the scripts back, leaving alone the files whose text the item does
// not hold.
#include "ScriptProject.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QByteArray scriptItemProject = R"(
  <signals>
    <var name="x" type="uint32" default="3"/>
  </signals>
  <layout>
    <label id="lab" data-in="x"/>
    <script id="fromFile" path="set.script"/>
    <script id="inline" path="set.script" inline-script="x = 7"/>
    <script id="edited" path="edited.script" script-visible="true"/>
    <script id="latin1" path="latin1.script"/>
    <script id="tooLong" path="long.script"/>
    <script id="noPath" title="Nowhere"/>
  </layout>
  <config/>)";

class ScriptItemProject : public ScriptProject
{
public:
    void SetUp() override
    {
        ScriptProject::SetUp();
        ASSERT_TRUE(writeFile(path("set.script"), "x = 5\n"));
        ASSERT_TRUE(writeFile(path("edited.script"), "# to be edited, a longer text than the edit\n"));
        ASSERT_TRUE(writeFile(path("latin1.script"), "# caf\xE9\nx = 1\n"));
        // Present, but too long to be read: its load fails.
        ASSERT_TRUE(writeFile(path("long.script"), "x = 2\n"));
        ASSERT_TRUE(QFile::resize(path("long.script"), 16 * 1024 * 1024 + 1));
        longScript = bytes(path("long.script"));
        ASSERT_TRUE(open(scriptItemProject)) << messages.texts().join('\n').toStdString();
        window.show();
    }

    static QByteArray bytes(const QString& file)
    {
        QFile source(file);
        return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray("<missing>");
    }

    QPlainTextEdit* editor(const char* id) const
    {
        Plugin_GuiItem_Widget* script = item(id);
        return script ? script->findChild<QPlainTextEdit*>("__script") : nullptr;
    }

    // Types into the shown editor of "edited", replacing its text.
    void edit(const QString& text)
    {
        QPlainTextEdit* area = editor("edited");
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(area->isVisible());
        area->selectAll();
        QTest::keyClicks(area, text);
    }

    QByteArray longScript;
};

} // namespace

TEST_F(ScriptItemProject, ClickRunsTheScriptThroughTheExecutorIntoABoundLabel)
{
    // The relative paths were read from the project's folder at load.
    ASSERT_NE(editor("fromFile"), nullptr);
    EXPECT_EQ(editor("fromFile")->toPlainText(), "x = 5\n");
    Plugin_GuiItem_Widget* label = item("lab");
    ASSERT_NE(label, nullptr);

    for (const auto& click : {std::make_pair("fromFile", "5"), std::make_pair("inline", "7")}) {
        SCOPED_TRACE(click.first);
        auto* execute = item(click.first)->findChild<QPushButton*>("__execute");
        ASSERT_NE(execute, nullptr);
        ASSERT_TRUE(execute->isVisible());
        QTest::mouseClick(execute, Qt::LeftButton);
        // The script ran to its end inside the click.
        EXPECT_EQ(signal("x")->getValue().toString(), click.second);
        EXPECT_TRUE(QTest::qWaitFor([&] { return label->getValue() == click.second; }, waitLimitMs))
            << label->getValue().toStdString();
    }
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty())
        << log.texts(QvLog_Interface::Type_error).join('\n').toStdString();
}

TEST_F(ScriptItemProject, SaveWritesTheEditedScriptAndLeavesTheOthersAlone)
{
    edit("x = 8");
    ASSERT_TRUE(map->save());

    EXPECT_EQ(bytes(path("edited.script")), "x = 8");
    EXPECT_EQ(bytes(path("set.script")), "x = 5\n");
    // Not UTF-8, and not loaded: byte for byte as they were.
    EXPECT_EQ(bytes(path("latin1.script")), "# caf\xE9\nx = 1\n");
    EXPECT_TRUE(bytes(path("long.script")) == longScript);
    // An item without a file says so at every save.
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList{"File path not set for 'Nowhere'"});

    // The saved project names the files as they were given.
    const QByteArray project = bytes(path("project.Kavrio"));
    EXPECT_TRUE(project.contains("edited.script")) << project.toStdString();
    EXPECT_FALSE(project.contains(folder.path().toUtf8())) << project.toStdString();
}

// Saved to another folder, the project takes its scripts along: copied
// byte for byte, the edited one written there.
TEST_F(ScriptItemProject, SaveAsTakesTheScriptsAlong)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    edit("x = 9");
    ASSERT_TRUE(map->saveAs(other.filePath("moved.Kavrio")));

    EXPECT_EQ(bytes(other.filePath("edited.script")), "x = 9");
    EXPECT_EQ(bytes(other.filePath("set.script")), "x = 5\n");
    EXPECT_EQ(bytes(other.filePath("latin1.script")), "# caf\xE9\nx = 1\n");
    // What stays behind is as it was.
    EXPECT_EQ(bytes(path("edited.script")), "# to be edited, a longer text than the edit\n");
    EXPECT_EQ(bytes(path("latin1.script")), "# caf\xE9\nx = 1\n");

    // So is the file the item could not read: the moved project still names
    // it.
    EXPECT_EQ(QFileInfo(other.filePath("long.script")).size(), 16 * 1024 * 1024 + 1);
    EXPECT_TRUE(bytes(path("long.script")) == longScript);
}
