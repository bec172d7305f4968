// The text browser in a loaded project: its page named relative to the
// project folder, and a click on a project link in it opening that project
// through the script executor, the browser going with the old project.
#include "ScriptProject.h"

#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

namespace {

// A browser that only shows a signal would be greyed out: its links then
// take no click.
const QByteArray browserProject = R"(
  <signals>
    <var name="page" type="char"/>
  </signals>
  <layout>
    <textBrowser id="help" data-in="page" enabled="enabled" path="html/index.html"/>
  </layout>
  <config/>)";

const QByteArray secondProject = R"(
  <signals/>
  <layout>
    <label id="second" title="Second"/>
  </layout>
  <config/>)";

class TextBrowserProject : public ScriptProject
{
public:
    void SetUp() override
    {
        ScriptProject::SetUp();
        ASSERT_TRUE(QDir(folder.path()).mkdir("html"));
        ASSERT_TRUE(writeFile(path("html/index.html"),
                              "<p>Index</p><a href=\"kavrio-open:../Second.KAVRIO\">second</a>"));
        ASSERT_TRUE(writeFile(path("Second.KAVRIO"), projectText(secondProject)));
        ASSERT_TRUE(openShown(browserProject)) << messages.texts().join('\n').toStdString();
    }

    QTextBrowser* view() const { return widgetOf<QTextBrowser>("help", "__textBrowser"); }
};

} // namespace

// The click runs the script through the project; the new project loads
// once the click is over, and the browser goes with the old one.
TEST_F(TextBrowserProject, ProjectLinkOpensTheProject)
{
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(view()->toPlainText().startsWith("Index")) << view()->toPlainText().toStdString();
    QPointer<Plugin_GuiItem_Widget> browser = item("help");

    QTextCursor cursor(view()->document());
    cursor.setPosition(view()->toPlainText().indexOf("second") + 1);
    const QPoint onLink = view()->cursorRect(cursor).center();
    ASSERT_EQ(view()->anchorAt(onLink), "kavrio-open:../Second.KAVRIO");
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("second") != nullptr; }, waitLimitMs))
        << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(browser.isNull());
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

// A char signal naming the project opens it the same way, the name
// relative to the project folder.
TEST_F(TextBrowserProject, CharSignalNamingAProjectOpensIt)
{
    root()->executeScript("page = kavrio-open:Second.KAVRIO");
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("second") != nullptr; }, waitLimitMs))
        << messages.texts().join('\n').toStdString();
    EXPECT_EQ(item("help"), nullptr);
}
