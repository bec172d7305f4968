// The help as it ships, over the real plug-ins in the program's plug-in
// folder: every page composes with no placeholder left and nothing it names
// missing, the pages that carry pictures and packet layouts show them, and
// every "kavrio-open:" link reaches what it names, a tutorial's project
// opening in the workbench without a complaint.
#include "ConfigHandler.h"
#include "DataMap.h"
#include "HelpBox.h"
#include "WaitLimits.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_GuiItem_Widget.h"
#include "Plugin_Protocol_Core.h"
#include "QtPrinters.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Help resources of the core library, besides the plug-ins' pages that the
// templates name. Briefs are parts of pages, not pages.
QStringList corePages()
{
    QStringList pages;
    for (const char* folder : {":/help", ":/tutorials", ":/signals", ":/dataMessageHandler"}) {
        QDirIterator files(QString::fromLatin1(folder), {"*.html"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString page = files.next();
            if (!page.endsWith(QLatin1String("/brief.html")))
                pages << page;
        }
    }
    return pages;
}

// The resources a composed page links to or shows, in its tags (a page
// may show a link's text as an example, escaped).
QStringList resourcesNamed(const QString& html)
{
    static const QRegularExpression reference(
        QStringLiteral("<(?:a|img)\\b[^>]*?\\b(?:href|src)=['\"]?(:/[^'\"\\s>]+)"));
    QStringList names;
    for (auto match = reference.globalMatch(html); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

QStringList openLinks(const QString& html)
{
    static const QRegularExpression link(QStringLiteral("<a\\b[^>]*?\\bhref=['\"]?kavrio-open:([^'\"\\s>]+)"));
    QStringList targets;
    for (auto match = link.globalMatch(html); match.hasNext();)
        targets << match.next().captured(1);
    return targets;
}

class HelpPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parser.setApplicationDescription(QStringLiteral("Help pages test"));
        parser.addOption(QCommandLineOption({"f", "file"}, QStringLiteral("Project file to open."), "file"));
        box = std::make_unique<HelpBox>(&parser, nullptr);
        messages.clear();
    }

    void TearDown() override
    {
        // The templates go back while their plug-ins are loaded.
        box.reset();
        PluginManager::unloadAll();
    }

    MessageCapture messages;
    QCommandLineParser parser;
    std::unique_ptr<HelpBox> box;
};

// The main page of every kind the plug-ins offer (channels included) and
// every page of the core library: no "${" stays, nothing is reported
// missing or invalid, and each resource and "kavrio-open:" target the page
// names exists.
TEST_F(HelpPages, EveryPageComposesWhole)
{
    QStringList pages;
    int guiItems = 0, protocolCores = 0, comDevices = 0;
    for (AbstractTreeItem* kind : box->getTemplates()) {
        guiItems += dynamic_cast<Plugin_GuiItem_Widget*>(kind) ? 1 : 0;
        protocolCores += dynamic_cast<Plugin_Protocol_Core*>(kind) ? 1 : 0;
        comDevices += dynamic_cast<Plugin_Com_Device*>(kind) ? 1 : 0;
        pages << kind->getDocMainPath();
    }
    EXPECT_GT(guiItems, 30);
    EXPECT_GT(protocolCores, 0);
    EXPECT_GT(comDevices, 0);
    for (const QString& page : corePages()) {
        if (!pages.contains(page))
            pages << page;
    }
    EXPECT_TRUE(pages.contains(":/tutorials/Tutorial-11/tutorial.html"));

    const QString programFolder = QCoreApplication::applicationDirPath();
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        messages.clear();
        const QString html = box->composePage(QUrl(page));
        EXPECT_FALSE(html.contains(QLatin1String("${"))) << html.mid(html.indexOf("${"), 120).toStdString();
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join('\n').toStdString();
        for (const QString& resource : resourcesNamed(html))
            EXPECT_TRUE(QFileInfo::exists(resource)) << resource.toStdString();
        for (const QString& target : openLinks(html))
            EXPECT_TRUE(QFileInfo::exists(HelpBox::resolveOpenPath(target, programFolder))) << target.toStdString();
    }
}

struct Shown
{
    const char* page;
    const char* picture;
    // A line of the packet layout inserted as the page's annex; none when
    // null.
    const char* layoutLine;
};

// The picture of the item and, for the two packet formats, the layout
// header as text: the oscilloscope channel shares the oscilloscope's page.
TEST_F(HelpPages, PagesShowTheirPicturesAndPacketLayouts)
{
    const Shown rows[] = {
        {":/PGuiItem_Basic/imageBuffer/help/main.html", ":/PGuiItem_Basic/imageBuffer/help/screenShot.png",
         "#define&nbsp;PGUIITEM_IMAGEBUFFER_HEADER_SIZE&nbsp;(8)"},
        {":/PGuiItem_Basic/radarMap/help/main.html", ":/PGuiItem_Basic/radarMap/help/screenShot.png",
         "#define&nbsp;PGUIITEM_RADARMAP_RAWDATA0_SIZE&nbsp;14"},
        {":/PGuiItem_Basic/oscilloscope/help/main.html", ":/PGuiItem_Basic/oscilloscope/help/Oscilloscope.png",
         nullptr},
        {":/PGuiItem_Basic/oscilloscopeChannel/help/main.html",
         ":/PGuiItem_Basic/oscilloscope/help/Oscilloscope.png", nullptr},
    };
    for (const Shown& row : rows) {
        SCOPED_TRACE(row.page);
        const QString html = box->composePage(QUrl(QString::fromLatin1(row.page)));
        EXPECT_TRUE(resourcesNamed(html).contains(QString::fromLatin1(row.picture)));
        const QImage picture(QString::fromLatin1(row.picture));
        EXPECT_FALSE(picture.isNull());
        if (row.layoutLine) {
            EXPECT_TRUE(html.contains(QString::fromLatin1(row.layoutLine)));
        }
    }
}

// A workbench with its help box, in which the links are clicked.
class HelpProjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userWidget = new QWidget();
        userWidget->setLayout(new QVBoxLayout());
        window.setCentralWidget(userWidget);
        map = std::make_unique<DataMap>(&window, userWidget, &parser);
        help = window.findChild<HelpBox*>(QStringLiteral("__helpBox"));
    }

    void TearDown() override
    {
        map.reset();
        PluginManager::unloadAll();
    }

    QMainWindow window;
    QWidget* userWidget = nullptr;
    QCommandLineParser parser;
    std::unique_ptr<DataMap> map;
    HelpBox* help = nullptr;
};

struct Tutorial
{
    const char* page;
    const char* project;
};

// Each tutorial's link opens its project as a click in the help does, and
// the project loads and runs for a moment without an error or a warning.
TEST_F(HelpProjects, TutorialLinksOpenTheirProjects)
{
    ASSERT_NE(help, nullptr);
    const Tutorial rows[] = {
        {":/tutorials/Tutorial-1/tutorial.html", "Tutorials/Tutorial-1/tutorial-1.Kavrio"},
        {":/tutorials/Tutorial-2/tutorial.html", "Tutorials/Tutorial-2/tutorial-2.Kavrio"},
        {":/tutorials/Tutorial-3/tutorial.html", "Tutorials/Tutorial-3/tutorial-3.Kavrio"},
        {":/tutorials/Tutorial-4/tutorial.html", "Tutorials/Tutorial-4/tutorial-4.Kavrio"},
        {":/tutorials/Tutorial-5/tutorial.html", "Tutorials/Tutorial-5/tutorial-5.Kavrio"},
        {":/tutorials/Tutorial-6/tutorial.html", "Examples/sample/sample.Kavrio"},
        {":/tutorials/Tutorial-7/tutorial.html", "Tutorials/Tutorial-7/tutorial-7.Kavrio"},
        {":/tutorials/Tutorial-9/tutorial.html", "Tutorials/Tutorial-9/tutorial-9.Kavrio"},
        {":/tutorials/Tutorial-11/tutorial.html", "Tutorials/Tutorial-11/tutorial-11.Kavrio"},
    };
    for (const Tutorial& row : rows) {
        SCOPED_TRACE(row.page);
        const QString project = QString::fromLatin1(row.project);
        EXPECT_TRUE(openLinks(help->readFile(QUrl(QString::fromLatin1(row.page)))).contains(project));

        MessageCapture messages;
        LogCapture log;
        emit help->getTextBrowser()->anchorClicked(QUrl(QStringLiteral("kavrio-open:") + project));
        const QString file = HelpBox::resolveOpenPath(project, QCoreApplication::applicationDirPath());
        EXPECT_TRUE(QTest::qWaitFor([&] { return map->path() == file; }, 60000)) << map->path().toStdString();
        // It runs until each timer of the project with a shorter interval
        // (the generators tick every 50 to 200 ms) has fired at least once.
        ASSERT_TRUE(runPastTimer(300));
        EXPECT_FALSE(map->getConfigHandler()->loadHadErrors);
        EXPECT_EQ(messages.texts(QtCriticalMsg) + messages.texts(QtWarningMsg), QStringList());
        EXPECT_EQ(log.texts(QvLog_Interface::Type_error) + log.texts(QvLog_Interface::Type_warning), QStringList());
    }
}

} // namespace
