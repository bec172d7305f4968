// The graph and the oscilloscope keep a usable plot in the program's window
// at its default size, whatever docks are open beside the panel and however
// many channels stand in the legend. Real windows on a virtual X display at
// the sizes a user meets: the docks, the panel's scroll area and the items'
// own layouts decide the room, as in the program.
//
// With KAVRIO_SHOT_DIR set, each case also saves a picture of the window
// there (the documentation's picture of the sample with both docks open).
#include "CommandLine.h"
#include "ConfigHandler.h"
#include "DataMap.h"
#include "GuiItemPool.h"
#include "MainWindow.h"
#include "Plugin_GuiItem_Widget.h"
#include "SettingsHome.h"
#include "WaitLimits.h"

#include <QCommandLineParser>
#include <QDockWidget>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

#include <memory>

namespace {

const QString configHome = settingsHome();

// The plot area the canvas keeps for itself (its minimumPlotWidth and
// minimumPlotHeight).
const QSize minimumPlot(160, 100);

struct RoomCase
{
    const char* name;
    // Extra channels added to the sample's graph, and an oscilloscope with
    // that many channels after it when not 0.
    int extraChannels;
    int oscilloscopeChannels;
    QStringList docks;
    // The sample's graph in multi-channel mode: a strip per channel.
    bool multiChannel = false;
    QSize windowSize = QSize(1105, 670);
};

// The sample project, with more channels in its graph and an oscilloscope
// when the case asks for them; the legend of the sample's graph stands at
// the right.
QByteArray projectText(const RoomCase& c)
{
    QFile sample(QStringLiteral(KAVRIO_SAMPLE_PROJECT));
    if (!sample.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray text = sample.readAll();
    const QByteArray lastChannel = R"(<channel data-in="wave" color="red" pen-width="2" unit-per-division-y="500"/>)";
    if (!text.contains(lastChannel))
        return QByteArray();
    QByteArray extra;
    for (int i = 0; i < c.extraChannels; ++i)
        extra += QByteArray(R"(<channel data-in="setpoint" color="green" pen-width="1"/>)");
    text.replace(lastChannel, lastChannel + extra);
    if (c.multiChannel)
        text.replace(R"(<graph legend-pos="right")", R"(<graph multi-channel="true" legend-pos="right")");
    if (c.oscilloscopeChannels > 0) {
        QByteArray scope = R"(<oscilloscope legend-pos="right"><item-configuration><id><![CDATA[scope]]></id>)"
                           R"(<title><![CDATA[Scope]]></title></item-configuration>)";
        for (int i = 0; i < c.oscilloscopeChannels; ++i)
            scope += QByteArray(R"(<oscilloscopeChannel/>)");
        scope += "</oscilloscope>";
        text.replace("<slider ", scope + "<slider ");
    }
    return text;
}

class GraphRoom : public ::testing::TestWithParam<RoomCase>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(configHome.isEmpty());
        ASSERT_TRUE(folder.isValid());
        const QByteArray text = projectText(GetParam());
        ASSERT_FALSE(text.isEmpty());
        const QString path = folder.filePath(QStringLiteral("room.Kavrio"));
        QFile project(path);
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write(text);
        project.close();
        // The notes page of the sample's tab reads a file beside it.
        QFile::copy(QStringLiteral(KAVRIO_SAMPLE_PROJECT).replace(QStringLiteral("sample.Kavrio"),
                                                                  QStringLiteral("notes.html")),
                    folder.filePath(QStringLiteral("notes.html")));

        describeCommandLine(parser);
        ASSERT_TRUE(parser.parse({QStringLiteral("kavrio"), QStringLiteral("-f"), path}));
        window = std::make_unique<MainWindow>(&parser);
        window->move(0, 0);
        window->resize(GetParam().windowSize);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(window->getDataMap()->path(), path);
        window->getDataMap()->setEditMode(true);
        for (const QString& dock : GetParam().docks) {
            auto* box = window->findChild<QDockWidget*>(dock);
            ASSERT_NE(box, nullptr) << dock.toStdString();
            box->show();
        }
        // The docks and the panel are laid out once what they queued is
        // done, and the canvases have painted (their legend measures the
        // font).
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(runPostedEvents(3));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            window->repaint();
        }
        ASSERT_TRUE(runPostedEvents(3));
        ASSERT_EQ(window->size(), GetParam().windowSize);
    }

    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
    }

    Plugin_GuiItem_Widget* item(const char* id) const
    {
        ConfigHandler* root = window->getDataMap()->getConfigHandler();
        return root->layout ? root->layout->findChild<Plugin_GuiItem_Widget*>(QString::fromLatin1(id)) : nullptr;
    }

    static QWidget* canvasOf(QWidget* item)
    {
        for (QWidget* child : item->findChildren<QWidget*>()) {
            if (QLatin1String(child->metaObject()->className()) == QLatin1String("xyGraph"))
                return child;
        }
        return nullptr;
    }

    // The canvas keeps its plot area, and its own minimum: the legend's
    // boxes are not cut. The panel may scroll to show it all.
    static void expectPlotKept(QWidget* item)
    {
        QWidget* canvas = canvasOf(item);
        ASSERT_NE(canvas, nullptr);
        const QRect plot = canvas->property("plotArea").toRect();
        EXPECT_GE(plot.width(), minimumPlot.width()) << item->objectName().toStdString();
        EXPECT_GE(plot.height(), minimumPlot.height()) << item->objectName().toStdString();
        EXPECT_GE(canvas->width(), canvas->minimumSizeHint().width()) << item->objectName().toStdString();
        EXPECT_GE(canvas->height(), canvas->minimumSizeHint().height()) << item->objectName().toStdString();
        EXPECT_TRUE(canvas->isVisible());
    }

    QTemporaryDir folder;
    QCommandLineParser parser;
    std::unique_ptr<MainWindow> window;
};

TEST_P(GraphRoom, PlotsKeepTheirArea)
{
    Plugin_GuiItem_Widget* graph = item("setpointGraph");
    ASSERT_NE(graph, nullptr);
    expectPlotKept(graph);
    if (GetParam().multiChannel) {
        // Every strip is there, one under the other: the canvas asks for a
        // legend box's height per channel at least, and the panel scrolls
        // down to the last one.
        QWidget* canvas = canvasOf(graph);
        const int channels = 2 + GetParam().extraChannels;
        EXPECT_GE(canvas->minimumSizeHint().height(), channels * canvas->fontMetrics().lineSpacing() * 3);
        auto* panel = window->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
        ASSERT_NE(panel, nullptr);
        const int bottom = canvas->mapTo(panel->widget(), QPoint(0, canvas->height())).y();
        panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
        EXPECT_LE(bottom - panel->verticalScrollBar()->value(), panel->viewport()->height());
    }
    if (GetParam().oscilloscopeChannels > 0) {
        Plugin_GuiItem_Widget* scope = item("scope");
        ASSERT_NE(scope, nullptr);
        expectPlotKept(scope);
    }

    const QByteArray shots = qgetenv("KAVRIO_SHOT_DIR");
    if (!shots.isEmpty()) {
        QWidget* canvas = canvasOf(graph);
        const QRect plot = canvas->property("plotArea").toRect();
        std::cout << GetParam().name << ": plot area " << plot.width() << "x" << plot.height() << std::endl;
        window->grab().save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + QLatin1String(GetParam().name)
                            + QStringLiteral(".png"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Docks, GraphRoom,
    ::testing::Values(RoomCase{"sample_browser_and_property", 0, 0, {"__browserBox", "__propertyBox"}},
                      RoomCase{"four_channels_tool_box", 2, 0, {"toolBox"}},
                      RoomCase{"four_channels_all_docks", 2, 0, {"toolBox", "__browserBox", "__propertyBox"}},
                      RoomCase{"oscilloscope_all_docks", 3, 4, {"toolBox", "__browserBox", "__propertyBox"}},
                      RoomCase{"eight_strips_no_docks", 6, 0, {}, true},
                      RoomCase{"eight_strips_large_window", 6, 0, {}, true, QSize(1280, 900)}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

} // namespace
