// The help window on the test plug-ins in the plug-in folder beside this
// program and the test pages of helpbox/: page composition byte for byte,
// links, history, viewers and the release of the templates.
#include "ConfigHandler.h"
#include "DataMessageHandler.h"
#include "HelpBox.h"
#include "HelpPageComposer.h"
#include "KavrioProperty.h"
#include "LiveItems.h"
#include "MessageCapture.h"
#include "OpenFileProcess.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_GuiItem_Widget.h"
#include "Plugin_Protocol_Core.h"
#include "QtPrinters.h"
#include "RecordingOpener.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

// The stand-in for the program's help style sheet comes and goes with its
// own resource bundle (outside any namespace, as the macros require).
static void dropHelpStyleSheet()
{
    Q_CLEANUP_RESOURCE(helpStyle);
}

static void restoreHelpStyleSheet()
{
    Q_INIT_RESOURCE(helpStyle);
}

namespace {

const QString styleSheet = "body { color: #102030; }";
const QString page = ":/testhelp/page.html";

const QString home = "<a href=':/help/main.html'>Home</a><br/>";
const QString signalsLine = "<a href=':/help/signals.html'>Signals</a><br/>";
const QString widgetsLine = "<a href=':/help/widgets.html'>Widgets</a><br/>";
const QString protocolsLine = "<a href=':/help/protocols.html'>Protocols</a><br/>";
const QString interfacesLine = "<a href=':/help/interfaces.html'>Interfaces</a><br/>";

const QString displayLink = "<a href=:/PGuiItem_Test/testDisplay/help/main.html>Test Display</a>";
const QString displayIcon = "<img src=:/PGuiItem_Test/testDisplay/images/toolIcon.png>";

// The page around a composed body.
QString framed(const QString& navigation, const QString& body)
{
    return navigation + "<head><style>" + styleSheet + "</style></head><body>" + body
           + "<br/><br/><a href=:/help/main.html>Home</a> - <a href=:/help/browserBox.html>Brower box</a> - "
             "<a href=:/help/toolBox.html>Tool box</a> - <a href=:/help/propertyBox.html>Property box</a></body>";
}

template <typename Kind>
Kind* firstOf(const QList<AbstractTreeItem*>& templates)
{
    for (AbstractTreeItem* item : templates) {
        if (auto* found = dynamic_cast<Kind*>(item))
            return found;
    }
    return nullptr;
}

// The test plug-in offers a value display, a check box and a container
// (documented without icon); the protocol and communication test plug-ins
// their kinds, which have no documentation folder.
class Help : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("PGUIITEM_TEST_KINDS", "testDisplay,testCheckBox,testContainer");
        parser.setApplicationDescription("Help test");
        parser.addOption(QCommandLineOption({"f", "file"}, "Project file to open.", "value"));
        box = std::make_unique<HelpBox>(&parser, nullptr);
        messages.clear();
    }

    void TearDown() override
    {
        // The templates go back while their plug-ins are loaded.
        box.reset();
        PluginManager::unloadAll();
        qunsetenv("PGUIITEM_TEST_KINDS");
    }

    QString compose(const QString& text, const QString& path = page) const
    {
        return HelpPageComposer(box->getTemplates(), styleSheet, &parser).compose(path, text);
    }

    AbstractTreeItem* templateOfType(const QString& type) const
    {
        for (AbstractTreeItem* item : box->getTemplates()) {
            if (item->getObjectType() == type)
                return item;
        }
        return nullptr;
    }

    void click(const QString& link) { emit box->getTextBrowser()->anchorClicked(QUrl(link)); }

    MessageCapture messages;
    QCommandLineParser parser;
    std::unique_ptr<HelpBox> box;
};

// --- The dock and its templates ------------------------------------------------------------

TEST_F(Help, StartsOnTheMainPageWithItsTemplatesInOrder)
{
    EXPECT_EQ(box->windowTitle(), "Kavrio help");
    EXPECT_EQ(box->objectName(), "__helpBox");
    EXPECT_EQ(box->getHistory(), QList<QUrl>{QUrl(":/help/main.html")});
    const QString shown = box->getTextBrowser()->toPlainText();
    EXPECT_TRUE(shown.startsWith("Home\n") && shown.contains("Kavrio help\nKavrio is a workbench"))
        << shown.left(80).toStdString();

    // GUI items, protocol cores, devices, the fifteen signal types, the
    // data message handler.
    const auto familyOf = [](AbstractTreeItem* item) {
        if (dynamic_cast<Plugin_GuiItem_Widget*>(item))
            return 0;
        if (dynamic_cast<Plugin_Protocol_Core*>(item))
            return 1;
        return dynamic_cast<Plugin_Com_Device*>(item) ? 2 : 3;
    };
    QList<QStringList> families{{}, {}, {}, {}};
    int previous = 0;
    for (AbstractTreeItem* item : box->getTemplates()) {
        const int family = familyOf(item);
        EXPECT_GE(family, previous) << item->getObjectType().toStdString();
        previous = family;
        families[family] << item->getObjectType();
    }
    EXPECT_EQ(families[0], QStringList({"testDisplay", "testCheckBox", "testContainer"}));
    EXPECT_FALSE(families[1].isEmpty());
    EXPECT_FALSE(families[2].isEmpty());
    EXPECT_EQ(families[3], QStringList({"float", "uint8", "uint16", "uint32", "uint64", "sint8", "sint16", "sint32",
                                        "sint64", "bit", "char", "group", "device", "register", "bitfield",
                                        "dataMessageHandler"}));
    EXPECT_NE(dynamic_cast<DataMessageHandler*>(box->getTemplates().last()), nullptr);
}

// Each template goes back to its plug-in once; a second call finds none.
TEST_F(Help, DeleteTemplatesReleasesEachTemplateOnce)
{
    EXPECT_EQ(liveItems("testDisplay"), 1);
    EXPECT_EQ(liveItems(QString()), 3);
    box->deleteTemplates();
    EXPECT_TRUE(box->getTemplates().isEmpty());
    EXPECT_EQ(liveItems(QString()), 0);
    box->deleteTemplates();
    EXPECT_TRUE(box->getTemplates().isEmpty());
}

// --- Composition -----------------------------------------------------------------------------

// The navigation line and style header in front, the footer behind; the
// pages are read with the style sheet the program supplies.
TEST_F(Help, FramesEveryPage)
{
    EXPECT_EQ(compose("<p>x</p>"), framed(home, "<p>x</p>"));
    EXPECT_EQ(box->composePage(QUrl(":/testhelp/a.html")), framed(home, "<p>Page a</p>"));
    EXPECT_EQ(box->composePage(QUrl(":/PGuiItem_Test/testDisplay/help/main.html")),
              framed(widgetsLine, "<h1>Test Display</h1>" + displayIcon + "Shows a value"));
    EXPECT_TRUE(messages.messages.isEmpty());
}

struct Expansion
{
    const char* text;
    QString expected;
    QStringList warnings;
};

// Widget references: link and icon by mode, a property name in quotes
// (checked against the kind), a path no template has as plain text; what
// is no reference stays as written.
TEST_F(Help, ExpandsWidgetReferences)
{
    const QString propertyWarning = "Invalid widget property '%1' path in " + page;
    const Expansion rows[] = {
        {"${widget::/PGuiItem_Test/testDisplay}", displayLink + displayIcon, {}},
        {"${widget-n::/PGuiItem_Test/testDisplay}", displayLink, {}},
        {"${widget-i::/PGuiItem_Test/testDisplay}", displayIcon, {}},
        {"[${widget-n::/PGuiItem_Test/testDisplay}${widget-n::/PGuiItem_Test/testCheckBox}]",
         "[" + displayLink + "<a href=:/PGuiItem_Test/testCheckBox/help/main.html>Test Check Box</a>]", {}},
        {"${widget::/PGuiItem_Test/testDisplay.format}", "'format'", {}},
        // The check box has the property, disabled.
        {"${widget-i::/PGuiItem_Test/testCheckBox.format}", "'format'", {propertyWarning.arg("format")}},
        {"${widget-n::/PGuiItem_Test/testDisplay.no-such}", "'no-such'", {propertyWarning.arg("no-such")}},
        {"${widget::/PGuiItem_Test/gauge.title}", ":/PGuiItem_Test/gauge",
         {"Invalid widget ':/PGuiItem_Test/gauge' path in " + page}},
        {"${widgetn::/PGuiItem_Test/testDisplay} ${widget::/PGuiItem_Test/testDisplay",
         "${widgetn::/PGuiItem_Test/testDisplay} ${widget::/PGuiItem_Test/testDisplay", {}},
    };
    for (const Expansion& row : rows) {
        SCOPED_TRACE(row.text);
        messages.clear();
        EXPECT_EQ(compose(row.text), framed(home, row.expected));
        EXPECT_EQ(messages.texts(QtWarningMsg), row.warnings);
    }
}

// A resource is inserted escaped, its spaces and line ends kept. The search
// goes on after each insertion, so a resource that holds its own insertion
// ends, and a missing one leaves nothing; the later passes run.
TEST_F(Help, InsertsResources)
{
    const QString missing = "Resource not found: :/testhelp/missing.txt";
    const Expansion rows[] = {
        {"[${instert-resource::/testhelp/source.h}]",
         "[int&nbsp;&nbsp;a;<br/>if&nbsp;(a&nbsp;&lt;&nbsp;1)&nbsp;{<br/>}<br/>]", {}},
        {"${instert-resource::/testhelp/nul.html}", "kept", {}},
        {"${instert-resource::/testhelp/missing.txt}|${instert-resource::/testhelp/selfInclude.txt}|"
         "${instert-resource::/testhelp/missing.txt}|${widget-n::/PGuiItem_Test/testDisplay}",
         "|A${instert-resource::/testhelp/selfInclude.txt}B||" + displayLink,
         {missing, missing}},
    };
    for (const Expansion& row : rows) {
        SCOPED_TRACE(row.text);
        messages.clear();
        EXPECT_EQ(compose(row.text), framed(home, row.expected));
        EXPECT_EQ(messages.texts(QtWarningMsg), row.warnings);
    }
}

// One row per GUI item kind in template order, the same table wherever the
// placeholder stands; a kind without icon has no icon cell.
TEST_F(Help, ListsTheWidgets)
{
    const QString table =
        "<table><tr><td>" + displayIcon + "</td><td>" + displayLink + "<br/>Shows a value</td></tr>"
        "<tr><td><img src=:/PGuiItem_Test/testCheckBox/images/toolIcon.png></td><td><a "
        "href=:/PGuiItem_Test/testCheckBox/help/main.html>Test Check Box</a><br/>Switches a bit</td></tr>"
        "<tr><td><a href=:/PGuiItem_Test/testContainer/help/main.html>Test Container</a><br/>Holds other "
        "items</td></tr></table>";
    EXPECT_EQ(compose("${widget-list}<hr/>${widget-list}"), framed(home, table + "<hr/>" + table));

    for (const char* type : {"testDisplay", "testCheckBox", "testContainer"})
        templateOfType(type)->kavrioProperty("style-sheet")->setDoc(QStringLiteral("Sheet of %1").arg(type));
    EXPECT_EQ(compose("${widget-stylesheet-list}"),
              framed(home, "<table><tr><td>" + displayLink + "</td><td>Sheet of testDisplay</td></tr>"
                           "<tr><td><a href=:/PGuiItem_Test/testCheckBox/help/main.html>Test Check Box</a></td>"
                           "<td>Sheet of testCheckBox</td></tr>"
                           "<tr><td><a href=:/PGuiItem_Test/testContainer/help/main.html>Test Container</a></td>"
                           "<td>Sheet of testContainer</td></tr></table>"));
}

// The protocol and device lists take only their own family.
TEST_F(Help, ListsProtocolsAndDevices)
{
    auto* core = firstOf<Plugin_Protocol_Core>(box->getTemplates());
    auto* device = firstOf<Plugin_Com_Device>(box->getTemplates());
    ASSERT_NE(core, nullptr);
    ASSERT_NE(device, nullptr);
    const QList<AbstractTreeItem*> mixed{templateOfType("testDisplay"), core, device, templateOfType("uint8")};
    const auto row = [](AbstractTreeItem* item) {
        return "<tr><td><img src=" + item->getIconPath() + "></td><td><a href=" + item->getDocMainPath() + ">"
               + item->getDisplayName() + "</a><br/></td></tr>";
    };
    const HelpPageComposer composer(mixed, styleSheet, nullptr);
    EXPECT_EQ(composer.compose(page, "${protocol-list}|${com-list}"),
              framed(home, "<table>" + row(core) + "</table>|<table>" + row(device) + "</table>"));
}

// The options' "<value>" stays visible, and every line end is one "<br/>".
TEST_F(Help, ShowsTheCommandLine)
{
    const QString help = parser.helpText();
    const QString composed = compose("${command-line}");
    EXPECT_TRUE(composed.contains("-f, --file &lt;value&gt;")) << composed.toStdString();
    EXPECT_TRUE(composed.contains("Project file to open."));
    EXPECT_FALSE(composed.contains('\n'));
    // Beside those of the navigation line and the footer.
    EXPECT_EQ(composed.count("<br/>"), help.count('\n') + 3);
    // Without a parser the placeholder becomes nothing.
    EXPECT_EQ(HelpPageComposer(box->getTemplates(), styleSheet, nullptr).compose(page, "[${command-line}]"),
              framed(home, "[]"));
}

struct Facts
{
    const char* name;
    QString path;
    const char* text;
    QString navigation;
    QString expected;
};

// The navigation line follows the class of the item whose main page it is;
// its facts are filled in only on a page that names it.
TEST_F(Help, FillsTheFactsOfTheDocumentedItem)
{
    const Version version(QStringLiteral("2.38"));
    AbstractTreeItem* uint8 = templateOfType("uint8");
    ASSERT_NE(uint8, nullptr);
    ASSERT_FALSE(uint8->getBriefDoc(version).isEmpty());
    const Facts rows[] = {
        {"widget", ":/PGuiItem_Test/testDisplay/help/main.html", "${name}|${icon}|${brief}|${name}", widgetsLine,
         "Test Display|" + displayIcon + "|Shows a value|Test Display"},
        {"signal", ":/signals/uint8/help/main.html", "${name}|${brief}|${properties}", signalsLine,
         "|" + uint8->getBriefDoc(version) + "|" + uint8->getPropertyDoc(version, QString())},
        {"without name", ":/PGuiItem_Test/testDisplay/help/main.html", "${brief}${icon}${properties}", widgetsLine,
         "${brief}${icon}${properties}"},
        {"general page", ":/help/main.html", "${name}${brief}", home, "${name}${brief}"},
    };
    for (const Facts& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(compose(row.text, row.path), framed(row.navigation, row.expected));
    }

    // The data message handler's page is its own, like a signal type's.
    AbstractTreeItem* handler = firstOf<DataMessageHandler>(box->getTemplates());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getDocMainPath(), QStringLiteral(":/dataMessageHandler/help/main.html"));
    EXPECT_EQ(compose("${name}|${properties}", ":/dataMessageHandler/help/main.html"),
              framed(home, "|" + handler->getPropertyDoc(version, QString())));

    // Protocol cores, devices and the data message handler, alone in a
    // list so that each is the first with its main page.
    const QPair<AbstractTreeItem*, QString> kinds[] = {
        {firstOf<Plugin_Protocol_Core>(box->getTemplates()), protocolsLine},
        {firstOf<Plugin_Com_Device>(box->getTemplates()), interfacesLine},
        {firstOf<DataMessageHandler>(box->getTemplates()), home}};
    for (const auto& kind : kinds) {
        ASSERT_NE(kind.first, nullptr);
        SCOPED_TRACE(kind.first->getObjectType().toStdString());
        const QList<AbstractTreeItem*> alone{kind.first};
        EXPECT_EQ(HelpPageComposer(alone, styleSheet, nullptr).compose(kind.first->getDocMainPath(), "x"),
                  framed(kind.second, "x"));
    }
}

// --- Pages, history and links ------------------------------------------------------------------

// A page that cannot be read keeps its frame and its place in the history;
// bytes after a zero byte are dropped.
TEST_F(Help, ReadsPagesUpToTheirFirstZeroByte)
{
    click(":/testhelp/none.html");
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList{"HelpBox::readFile: Can't find file :/testhelp/none.html"});
    EXPECT_EQ(box->getHistory().last(), QUrl(":/testhelp/none.html"));
    EXPECT_EQ(box->composePage(QUrl(":/testhelp/none.html")), framed(home, QString()));
    EXPECT_EQ(box->readFile(QUrl(":/testhelp/nul.html")), "kept");
}

// Without the program's help style sheet the pages have an empty style block.
TEST_F(Help, MissingStyleSheetLeavesAnEmptyStyleBlock)
{
    dropHelpStyleSheet();
    HelpBox withoutSheet(&parser, nullptr);
    restoreHelpStyleSheet();
    EXPECT_TRUE(messages.contains(QtCriticalMsg, "HelpBox::readFile: Can't find file :/stylesheetHelpText.qss"));
    EXPECT_TRUE(withoutSheet.composePage(QUrl(":/testhelp/a.html")).startsWith(home + "<head><style></style></head><body><p>Page a</p>"));
}

// Backspace goes back one page at a time and not past the first.
TEST_F(Help, BackspaceGoesBack)
{
    const QUrl start(":/help/main.html");
    for (const char* link : {":/testhelp/a.html", ":/testhelp/b.html", ":/testhelp/c.html"})
        click(link);
    EXPECT_EQ(box->getHistory(), QList<QUrl>({start, QUrl(":/testhelp/a.html"), QUrl(":/testhelp/b.html"),
                                              QUrl(":/testhelp/c.html")}));
    QTextBrowser* browser = box->getTextBrowser();
    QTest::keyClick(browser, Qt::Key_Backspace);
    QTest::keyClick(browser, Qt::Key_Backspace);
    EXPECT_EQ(box->getHistory(), QList<QUrl>({start, QUrl(":/testhelp/a.html")}));
    EXPECT_TRUE(browser->toPlainText().contains("Page a")) << browser->toPlainText().toStdString();

    // The page on screen clicked again is a second entry.
    click(":/testhelp/a.html");
    QTest::keyClick(browser, Qt::Key_Backspace);
    EXPECT_EQ(box->getHistory(), QList<QUrl>({start, QUrl(":/testhelp/a.html")}));
    QTest::keyClick(browser, Qt::Key_Backspace);
    QTest::keyClick(browser, Qt::Key_Backspace);
    EXPECT_EQ(box->getHistory(), QList<QUrl>{start});
    EXPECT_TRUE(browser->toPlainText().contains("Kavrio help"));
}

struct OpenPath
{
    const char* path;
    const char* programFolder;
    const char* expected;
};

// Relative targets lie one folder above the program's folder, or three
// above a "debug" or "release" folder (the name compared exactly).
TEST(HelpBoxPaths, ResolveOpenPath)
{
    const OpenPath rows[] = {
        {"Tutorials/Tutorial-1/tutorial-1.Kavrio", "/opt/kavrio/bin", "/opt/kavrio/Tutorials/Tutorial-1/tutorial-1.Kavrio"},
        {"Tutorials/Tutorial-1/tutorial-1.Kavrio", "/src/build/app/release", "/src/Tutorials/Tutorial-1/tutorial-1.Kavrio"},
        {"Examples", "/src/build/app/debug", "/src/Examples"},
        {"Examples", "/opt/kavrio/Release", "/opt/kavrio/Examples"},
        {"/home/me/p.Kavrio", "/opt/kavrio/release", "/home/me/p.Kavrio"},
    };
    for (const OpenPath& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(HelpBox::resolveOpenPath(row.path, row.programFolder), QString(row.expected));
    }
}

// A project link asks for the project through a script, whatever the case of
// its extension, and leaves page and history alone. The script executor
// opens it, or refuses a path its command cannot hold.
TEST_F(Help, ProjectLinksAskTheProjectToOpen)
{
    ConfigHandler project;
    QObject::connect(box.get(), &HelpBox::executeScript, &project, &ConfigHandler::onExecuteScript);
    QSignalSpy scripts(box.get(), &HelpBox::executeScript);
    QSignalSpy loads(&project, &ConfigHandler::loadProject);
    const QString programParent = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");

    click("kavrio-open:Tutorials/Tutorial-1/tutorial-1.KAVRIO");
    const QString tutorial = programParent + "/Tutorials/Tutorial-1/tutorial-1.KAVRIO";
    ASSERT_EQ(scripts.count(), 1);
    EXPECT_EQ(scripts.takeFirst().at(0).toString(), "{openProject:" + tutorial + "}");
    ASSERT_EQ(loads.count(), 1);
    EXPECT_EQ(loads.takeFirst().at(0).toString(), tutorial);

    click("kavrio-open:My Tutorials/t.kavrio");
    const QString script = "{openProject:" + programParent + "/My Tutorials/t.kavrio}";
    ASSERT_EQ(scripts.count(), 1);
    EXPECT_EQ(scripts.takeFirst().at(0).toString(), script);
    EXPECT_EQ(loads.count(), 0);
    EXPECT_TRUE(messages.contains(QtCriticalMsg, "Kavrio project file syntax not valid '" + script + "'"));

    EXPECT_EQ(box->getHistory(), QList<QUrl>{QUrl(":/help/main.html")});
    EXPECT_TRUE(box->getProcesses().isEmpty());
}

// Folders, other files and web links open with the desktop's handler; page
// and history stay. A viewer goes when it ends, or at once when it started
// nothing.
TEST_F(Help, OtherLinksOpenOutside)
{
    RecordingOpener opener;
    QTemporaryDir folder;
    const QString pageText = box->getTextBrowser()->toHtml();
    for (const QString& link : {"kavrio-open:" + folder.path(), QString("https://example.org/docs/manual")}) {
        SCOPED_TRACE(link.toStdString());
        click(link);
        ASSERT_EQ(box->getProcesses().size(), 1);
        QPointer<OpenFileProcess> viewer = box->getProcesses().first();
        QSignalSpy finished(viewer.data(), &OpenFileProcess::processFinished);
        ASSERT_TRUE(finished.wait(60000));
        EXPECT_TRUE(box->getProcesses().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(viewer.isNull());
    }
    EXPECT_EQ(opener.calls(), QList<QStringList>({{folder.path()}, {"https://example.org/docs/manual"}}));

    // A missing file, and a start without opener on PATH.
    click("kavrio-open:/no/such/manual.pdf");
    EXPECT_TRUE(box->getProcesses().isEmpty());
    opener.setOnPath(false);
    click("https://example.org/c");
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->getProcesses().isEmpty(); }, 60000));
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList({"Can't find file '/no/such/manual.pdf'",
                                                         "The process failed to start (https://example.org/c)"}));
    EXPECT_EQ(opener.calls().size(), 2);

    EXPECT_EQ(box->getHistory(), QList<QUrl>{QUrl(":/help/main.html")});
    EXPECT_EQ(box->getTextBrowser()->toHtml(), pageText);
}

} // namespace
