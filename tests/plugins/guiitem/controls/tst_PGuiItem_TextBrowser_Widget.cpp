// The text browser on a real folder of pages: relative paths and links,
// Backspace and F5 on the view, the history limit, project links through
// the script signal, files and web links reaching the recording opener, a
// char signal naming documents, and paths that are no readable page.
#include "ControlsFixture.h"

#include "KavrioProperty.h"
#include "WaitLimits.h"
#include "LogCapture.h"
#include "PluginInterface_GuiItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "QtPrinters.h"
#include "RecordingOpener.h"
#include "Watchdog.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

#include <functional>

#include <sys/stat.h>

namespace {

class TextBrowserItem : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        ASSERT_TRUE(project.isValid());
        root = project.path();
        writeFile("html/index.html",
                  "<p>Index</p><a href=\"page2.html\">next</a> <a href=\"kavrio-open:../doc/MyFile.pdf\">pdf</a>");
        writeFile("html/page2.html", "<p>Page two</p>");
        writeFile("top.html", "<p>Top</p>");
        writeFile("doc/MyFile.pdf", "%PDF");
        writeFile("x.KAVRIO", "<kavrio/>");
        writeFile("empty.html", "");
        writeFile("zero.html", QByteArray("<p>AB\0CD</p>", 12));
        log.clear();
    }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QDir(root).mkpath(QFileInfo(name).path());
        QFile file(QDir(root).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A browser placed in the project folder, as the layout pool places it.
    Plugin_GuiItem_Widget* browser()
    {
        Plugin_GuiItem_Widget* item = create("textBrowser");
        item->setBasePath(root, false);
        return item;
    }
    static QTextBrowser* view(Plugin_GuiItem_Widget* item)
    {
        return item->findChild<QTextBrowser*>("__textBrowser");
    }
    static QString shown(Plugin_GuiItem_Widget* item) { return view(item)->toPlainText(); }
    // The view's link signal, as a click on a link gives it.
    static void click(Plugin_GuiItem_Widget* item, const QString& link)
    {
        emit view(item)->anchorClicked(QUrl(link));
    }
    static void key(Plugin_GuiItem_Widget* item, Qt::Key code) { QTest::keyClick(view(item), code); }
    QStringList errors() const { return log.texts(QvLog_Interface::Type_error); }

    // Viewers are real child processes: they take their time, the more so
    // on a loaded machine.
    static bool waitLong(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60000); }

    QTemporaryDir project;
    QString root;
    LogCapture log;
};

} // namespace

TEST_F(TextBrowserItem, PropertiesOfTheKind)
{
    Plugin_GuiItem_Widget* item = create("textBrowser");
    for (const char* hidden : {"update-method", "data-out", "auto-connect", "title"})
        EXPECT_FALSE(item->isKavrioPropertyEnabled(hidden)) << hidden;
    KavrioProperty* path = item->kavrioProperty("path");
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(item->isKavrioPropertyEnabled("path"));
    EXPECT_EQ(path->getStorageType(), KavrioProperty::StorageType_cdata);
    EXPECT_TRUE(path->isOmitIfDefault());
    EXPECT_EQ(path->getDocText(), "Path to the text file to be displayed.The path must either be an absolute path, or "
                                  "relative to the directory containing the configuration file.");
    EXPECT_EQ(item->getKavrioProperty("path"), QString());
    // It runs scripts (opening projects) through the project.
    EXPECT_TRUE(item->hasScriptRelay());
    EXPECT_FALSE(view(item)->openLinks());
    // Nothing is read before "path" is set.
    EXPECT_TRUE(shown(item).isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());
}

// "path" resolves against the project folder, links against the folder of
// the page shown; setting the value "path" already has reads nothing.
TEST_F(TextBrowserItem, RelativePathsAndLinks)
{
    Plugin_GuiItem_Widget* item = browser();
    item->setKavrioProperty("path", "html/index.html");
    EXPECT_TRUE(shown(item).startsWith("Index")) << shown(item).toStdString();
    click(item, "page2.html");
    EXPECT_EQ(shown(item), "Page two");
    EXPECT_EQ(item->getKavrioProperty("path"), "html/index.html");

    // A new "path" starts from the project folder again, not from html/.
    item->setKavrioProperty("path", "top.html");
    EXPECT_EQ(shown(item), "Top");

    writeFile("top.html", "<p>Top, edited</p>");
    item->setKavrioProperty("path", "top.html");
    EXPECT_EQ(shown(item), "Top");
    // F5 reads it again.
    key(item, Qt::Key_F5);
    EXPECT_EQ(shown(item), "Top, edited");

    // An absolute path.
    item->setKavrioProperty("path", QDir(root).filePath("html/page2.html"));
    EXPECT_EQ(shown(item), "Page two");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
}

// A real click on a link of the shown page follows it.
TEST_F(TextBrowserItem, MouseClickOnALinkFollowsIt)
{
    Plugin_GuiItem_Widget* item = browser();
    showInWindow({item});
    item->setKavrioProperty("path", "html/index.html");
    QTextCursor cursor(view(item)->document());
    cursor.setPosition(shown(item).indexOf("next") + 1);
    const QPoint onLink = view(item)->cursorRect(cursor).center();
    QTest::mouseClick(view(item)->viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    EXPECT_TRUE(waitFor([&] { return shown(item) == "Page two"; })) << shown(item).toStdString();
}

// Backspace goes one page back; with one page left it keeps it on screen
// and empties the history, so F5 then does nothing. Other keys do nothing.
TEST_F(TextBrowserItem, BackspaceAndF5OnTheView)
{
    Plugin_GuiItem_Widget* item = browser();
    key(item, Qt::Key_Backspace);
    key(item, Qt::Key_F5);
    EXPECT_TRUE(shown(item).isEmpty());

    item->setKavrioProperty("path", "html/index.html");
    click(item, "page2.html");
    key(item, Qt::Key_A);
    EXPECT_EQ(shown(item), "Page two");
    key(item, Qt::Key_Backspace);
    EXPECT_TRUE(shown(item).startsWith("Index"));
    // Back on index.html, its links resolve against html/ again.
    click(item, "page2.html");
    EXPECT_EQ(shown(item), "Page two");
    key(item, Qt::Key_Backspace);
    key(item, Qt::Key_Backspace);
    EXPECT_TRUE(shown(item).startsWith("Index"));
    writeFile("html/index.html", "<p>Changed</p>");
    key(item, Qt::Key_F5);
    EXPECT_TRUE(shown(item).startsWith("Index"));
    EXPECT_TRUE(errors().isEmpty());
}

// The history keeps the last 1,000 pages: of "top" and then 1,000 other
// pages, Backspace never gets back to "top"; with 999 it does.
TEST_F(TextBrowserItem, HistoryKeepsTheLastThousandPages)
{
    for (const int later : {999, 1000}) {
        SCOPED_TRACE(later);
        Plugin_GuiItem_Widget* item = browser();
        item->setKavrioProperty("path", "top.html");
        for (int i = 0; i < later; ++i)
            click(item, "html/page2.html");
        for (int i = 0; i < later; ++i)
            key(item, Qt::Key_Backspace);
        EXPECT_EQ(shown(item), later < 1000 ? "Top" : "Page two");
    }
}

// "kavrio-open:" with a project file (the extension in any case) asks the
// script executor to open it by its absolute path; page and history stay.
TEST_F(TextBrowserItem, ProjectLinksEmitOpenProject)
{
    const QString project = QDir(root).filePath("x.KAVRIO");
    const QList<QPair<QString, QString>> cases{
        // No page shown yet: relative to the project folder, as "path".
        {"kavrio-open:x.KAVRIO", project},
        {"kavrio-open:" + project, project},
        {"kavrio-open:../doc/../x.KAVRIO", QDir(root).filePath("../x.KAVRIO")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        Plugin_GuiItem_Widget* item = browser();
        QSignalSpy scripts(item, &Plugin_GuiItem_Widget::executeScript);
        click(item, c.first);
        ASSERT_EQ(scripts.count(), 1);
        EXPECT_EQ(scripts.at(0).at(0).toString(), "{openProject:" + QFileInfo(c.second).absoluteFilePath() + "}");
    }
    // From a page in html/, relative to that page.
    Plugin_GuiItem_Widget* item = browser();
    item->setKavrioProperty("path", "html/index.html");
    QSignalSpy scripts(item, &Plugin_GuiItem_Widget::executeScript);
    click(item, "kavrio-open:../x.Kavrio");
    ASSERT_EQ(scripts.count(), 1);
    EXPECT_EQ(scripts.at(0).at(0).toString(), "{openProject:" + QDir(root).filePath("x.Kavrio") + "}");
    EXPECT_TRUE(shown(item).startsWith("Index"));
    key(item, Qt::Key_F5);
    EXPECT_TRUE(shown(item).startsWith("Index"));
}

// Files and web links reach the desktop's opener once each, as one
// argument; the page stays. A name a shell would split or run is one
// argument too, and runs nothing.
TEST_F(TextBrowserItem, FilesAndWebLinksOpenOutside)
{
    RecordingOpener opener;
    writeFile("doc/a b;touch pwned.pdf", "%PDF");
    Plugin_GuiItem_Widget* item = browser();
    item->setKavrioProperty("path", "html/index.html");
    const QString page = view(item)->toHtml();
    QSignalSpy scripts(item, &Plugin_GuiItem_Widget::executeScript);

    // Each viewer records its call before the next link is clicked: the
    // opener's record of viewers writing at once could mix their lines.
    // The earlier viewer may still run meanwhile.
    const QList<QPair<QString, QStringList>> links{
        {"kavrio-open:../doc/MyFile.pdf", {QDir(root).filePath("doc/MyFile.pdf")}},
        {"https://example.org/manual", {"https://example.org/manual"}},
        // A web address behind "kavrio-open:", as the help page offers it,
        // goes out as it is.
        {"kavrio-open:https://example.org/tour", {"https://example.org/tour"}},
        {"kavrio-open:../doc/a b;touch pwned.pdf", {QDir(root).filePath("doc/a b;touch pwned.pdf")}},
    };
    QList<QStringList> expected;
    for (const auto& link : links) {
        SCOPED_TRACE(link.first.toStdString());
        click(item, link.first);
        expected << link.second;
        ASSERT_TRUE(waitLong([&] {
            const QList<QStringList> calls = opener.calls();
            return calls.size() >= expected.size() && calls.at(expected.size() - 1) == link.second;
        }));
    }
    // Once every viewer has ended, no call can follow.
    ASSERT_TRUE(waitForChildProcessesToEnd());
    EXPECT_EQ(opener.calls(), expected);
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir(root).filePath("doc/pwned")));

    EXPECT_EQ(scripts.count(), 0);
    EXPECT_EQ(view(item)->toHtml(), page);
    key(item, Qt::Key_Backspace);
    EXPECT_TRUE(shown(item).startsWith("Index"));
    // Another scheme is no web link: a file beside the page, and none is
    // there.
    click(item, "ftp://example.org/x");
    EXPECT_EQ(errors(), QStringList{"Can't open file for read: '" + QDir(root).filePath("html/ftp://example.org/x") +
                                    "'"});
    EXPECT_EQ(opener.calls().size(), expected.size());
}

// A viewer that starts nothing (no such file, no opener) goes at once or
// once it has failed; one still running when the item goes is neither
// stopped nor lost: it reports what the opener printed and deletes itself.
// A viewer kept for good shows as a leak in the sanitized run.
TEST_F(TextBrowserItem, ViewersThatFailOrOutliveTheItemGo)
{
    RecordingOpener opener;
    Plugin_GuiItem_Widget* item = browser();
    click(item, "kavrio-open:doc/NoSuchFile.pdf");
    EXPECT_TRUE(messages.contains(QtWarningMsg, "Can't find file '" + QDir(root).filePath("doc/NoSuchFile.pdf") + "'"));

    opener.setOnPath(false);
    click(item, "https://example.org/a");
    ASSERT_TRUE(waitLong(
        [&] { return messages.contains(QtWarningMsg, "The process failed to start (https://example.org/a)"); }));
    opener.setOnPath(true);

    messages.clear();
    click(item, "https://example.org/b");
    items.removeOne(item);
    item->getPlugin()->deleteWidget(item);
    ASSERT_TRUE(waitLong([&] {
        return messages.contains(QtInfoMsg, "https://example.org/b: opened https://example.org/b\n");
    })) << messages.texts().join('|').toStdString();
    // Its end has been taken and the viewer is gone before the checks.
    ASSERT_TRUE(waitForChildProcessesToEnd());
    EXPECT_FALSE(messages.contains(QtWarningMsg, "The process crashed (https://example.org/b)"));
    EXPECT_FALSE(messages.contains(QtWarningMsg, "Can't find process in process list"));
    EXPECT_EQ(opener.calls(), QList<QStringList>{{"https://example.org/b"}});
}

// Paths that are no readable page: the error names the resolved path, the
// view shows nothing, and the page still enters the history.
TEST_F(TextBrowserItem, PathsThatAreNoReadablePage)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(root).filePath("fifo.html")).constData(), 0600), 0);
    const struct
    {
        const char* path;
        const char* text;
        bool error;
    } cases[] = {
        {"missing.html", "", true},
        {"html", "", true},
        // Reading a FIFO would wait for a writer for good.
        {"fifo.html", "", true},
        {"empty.html", "", false},
        {"zero.html", "AB", false},
    };
    Watchdog watchdog("text browser reading odd paths");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Plugin_GuiItem_Widget* item = browser();
        item->setKavrioProperty("path", "top.html");
        log.clear();
        item->setKavrioProperty("path", c.path);
        EXPECT_EQ(shown(item), c.text);
        const QStringList expected{"Can't open file for read: '" + QDir(root).filePath(c.path) + "'"};
        EXPECT_EQ(errors(), c.error ? expected : QStringList());
        key(item, Qt::Key_Backspace);
        EXPECT_EQ(shown(item), "Top");
    }
    // An empty link clears the view.
    Plugin_GuiItem_Widget* item = browser();
    item->setKavrioProperty("path", "top.html");
    log.clear();
    item->setKavrioProperty("path", "");
    EXPECT_TRUE(shown(item).isEmpty());
    EXPECT_EQ(errors(), QStringList{"File path not set for ''"});
}

// A char signal names a page (relative to the project folder, up to a zero
// byte), a project or a web page; its reset shows "path" again.
TEST_F(TextBrowserItem, CharSignalNamesPagesProjectsAndLinks)
{
    RecordingOpener opener;
    Plugin_GuiItem_Widget* item = browser();
    bind(item, "text", QString());
    item->setKavrioProperty("path", "top.html");
    QSignalSpy scripts(item, &Plugin_GuiItem_Widget::executeScript);

    click(item, "html/index.html");
    writeBytes("text", QByteArray("html/page2.html\0/etc/passwd", 27));
    EXPECT_EQ(shown(item), "Page two");
    writeBytes("text", "kavrio-open:x.KAVRIO");
    ASSERT_EQ(scripts.count(), 1);
    EXPECT_EQ(scripts.at(0).at(0).toString(), "{openProject:" + QDir(root).filePath("x.KAVRIO") + "}");
    writeBytes("text", "https://example.org/c");
    // The opener writes a call's record line by line: a call with its count
    // but not yet its argument is on its way.
    const QList<QStringList> expected{{"https://example.org/c"}};
    EXPECT_TRUE(waitLong([&] { return opener.calls() == expected; })) << ::testing::PrintToString(opener.calls());

    item->receiveDefault();
    EXPECT_EQ(shown(item), "Top");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    // The viewer ends before the opener leaves PATH, and reports nothing
    // into the next test.
    EXPECT_TRUE(waitForChildProcessesToEnd());
}
