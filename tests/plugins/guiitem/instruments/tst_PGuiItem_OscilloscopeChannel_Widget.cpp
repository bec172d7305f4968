// The oscilloscope channel item: its properties as the plotted channel keeps
// them, the points a block of samples becomes, and where it may live.
#include "InstrumentsFixture.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "LogCapture.h"
#include "PGuiItem_OscilloscopeChannel_Widget.h"
#include "PGuiItem_Oscilloscope_Widget.h"
#include "xyGraph.h"

#include <QApplication>
#include <QFile>

#include <limits>

namespace {

class OscilloscopeChannel : public InstrumentsFixture
{
protected:
    PGuiItem_OscilloscopeChannel_Widget* newScopeChannel(PGuiItem_Oscilloscope_Widget* scope = nullptr)
    {
        auto* channel = dynamic_cast<PGuiItem_OscilloscopeChannel_Widget*>(create("oscilloscopeChannel"));
        if (channel && scope) {
            EXPECT_TRUE(channel->setTreeItemParent(scope, -1));
            items.removeOne(channel);
        }
        return channel;
    }

    static QByteArray resource(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    LogCapture log;
};

} // namespace

TEST_F(OscilloscopeChannel, NewChannel)
{
    PGuiItem_OscilloscopeChannel_Widget* channel = newScopeChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getDisplayName(), "Oscilloscope Channel");
    EXPECT_FALSE(channel->acceptsTreeItemChilds());
    EXPECT_EQ(channel->plotChannel.id, xyGraphChannel::noChannel);
    EXPECT_EQ(channel->plotChannel.signalId, xyGraphChannel::noSignal);

    const QList<QPair<const char*, QVariant>> defaults{
        {"offset-x", "0"}, {"offset-y", "0"}, {"unit-per-division-y", "1"}, {"pen-width", "0"},
        {"color", "black"}, {"format-string", "%1"}, {"format-field-width", "0"}, {"format-fill-char", ""},
        {"format-precision", "-1"}, {"format-format", "g"}, {"visible", "yes"}, {"enabled", "disabled"},
    };
    for (const auto& row : defaults) {
        EXPECT_TRUE(channel->isKavrioPropertyEnabled(row.first)) << row.first;
        EXPECT_EQ(channel->kavrioProperty(row.first)->getDefaultValue(), row.second) << row.first;
    }
    for (const char* name : {"data-in", "data-out", "auto-connect", "title", "update-method"})
        EXPECT_FALSE(channel->isKavrioPropertyEnabled(name)) << name;

    // No signal of any type binds to it.
    for (const char* path : {"text", "f", "u16", "s64", "flag"})
        EXPECT_FALSE(channel->acceptsDataItem(signal(path))) << path;

    // The help pages are the oscilloscope's, byte for byte.
    EXPECT_EQ(channel->getIconPath(), ":/PGuiItem_Basic/oscilloscopeChannel/channelImages/toolIcon.png");
    for (const char* page : {"/help/brief.html", "/help/main.html"}) {
        const QByteArray own = resource(QStringLiteral(":/PGuiItem_Basic/oscilloscopeChannel") + page);
        EXPECT_FALSE(own.isEmpty()) << page;
        EXPECT_EQ(own, resource(QStringLiteral(":/PGuiItem_Basic/oscilloscope") + page)) << page;
    }
}

// Each property reads back from the plotted channel as it was stored there.
TEST_F(OscilloscopeChannel, PropertiesReadBackFromThePlottedChannel)
{
    const struct
    {
        const char* name;
        QVariant value;
        QVariant readBack;
    } cases[] = {
        {"offset-x", "2", 2.0},
        {"offset-x", "abc", 0.0},
        {"offset-y", "-1.5", -1.5},
        {"unit-per-division-y", "0.5", 0.5},
        {"pen-width", "20", 20},
        {"color", "red", "red"},
        {"format-string", "%1 V", "%1 V"},
        {"format-field-width", "8", 8},
        {"format-precision", "3", 3},
        {"format-fill-char", "", ""},
        {"format-fill-char", "ab", QChar('a')},
        {"format-format", "x", "g"},
        {"format-format", "G", "G"},
        {"visible", "no", "no"},
        {"visible", "Yes", "no"},
        {"visible", "true", "no"},
        {"visible", "1", "no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value.toString().toStdString());
        PGuiItem_OscilloscopeChannel_Widget* channel = newScopeChannel();
        EXPECT_EQ(channel->setKavrioProperty(c.name, c.value), c.readBack);
        EXPECT_EQ(channel->getKavrioProperty(c.name), c.readBack);
    }
    EXPECT_TRUE(log.lines.isEmpty());

    // Offsets are kept negated: the plotted channel adds them to a point.
    PGuiItem_OscilloscopeChannel_Widget* channel = newScopeChannel();
    channel->setKavrioProperty("offset-x", "2");
    channel->setKavrioProperty("offset-y", "3");
    channel->setKavrioProperty("visible", "no");
    EXPECT_EQ(channel->plotChannel.offsetX, -2.0);
    EXPECT_EQ(channel->plotChannel.offsetY, -3.0);
    EXPECT_FALSE(channel->plotChannel.visible);
    channel->setKavrioProperty("visible", "yes");
    EXPECT_TRUE(channel->plotChannel.visible);

    // A copy carries every enabled property.
    channel->setKavrioProperty("color", "red");
    std::unique_ptr<Plugin_GuiItem_Widget> copy(channel->clone());
    EXPECT_EQ(copy->getKavrioProperty("offset-x"), 2.0);
    EXPECT_EQ(copy->getKavrioProperty("color"), "red");
}

TEST_F(OscilloscopeChannel, FormatStringTakesOneValue)
{
    PGuiItem_OscilloscopeChannel_Widget* channel = newScopeChannel();
    EXPECT_EQ(channel->setKavrioProperty("format-string", "%1 %2"), "%1");
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error),
              QStringList{"Property 'format-string' only supports one argument 'format-string', found: '%1 %2'. "
                          "Value set to default"});
}

// Showing or hiding a channel lays out its oscilloscope's canvas at once,
// even when the flag itself keeps its value.
TEST_F(OscilloscopeChannel, VisibilityLaysOutTheCanvas)
{
    auto* scope = dynamic_cast<PGuiItem_Oscilloscope_Widget*>(create("oscilloscope"));
    // A legend beside the plot: its room shows in the plot's width.
    scope->setKavrioProperty("legend-pos", "left");
    PGuiItem_OscilloscopeChannel_Widget* channel = newScopeChannel(scope);
    showInWindow({scope});
    window->resize(900, 500);
    QApplication::processEvents();
    xyGraph* canvas = scope->getCanvas();
    const QRect withLegend = canvas->plotRect;

    channel->setKavrioProperty("visible", "no");
    const QRect withoutLegend = canvas->plotRect;
    EXPECT_NE(withoutLegend, withLegend);
    canvas->plotRect = QRect();
    EXPECT_EQ(channel->setKavrioProperty("visible", "true"), "no");
    EXPECT_EQ(canvas->plotRect, withoutLegend);
    channel->setKavrioProperty("visible", "yes");
    EXPECT_EQ(canvas->plotRect, withLegend);
}

// Samples become points at their indices; the index is added in unsigned 32
// bits, so a block that crosses 2^31 wraps to negative indices.
TEST_F(OscilloscopeChannel, SamplesBecomePoints)
{
    PGuiItem_OscilloscopeChannel_Widget* channel = newScopeChannel();
    const float samples[] = {1.5f, -2.0f, 3.25f};
    channel->appendSamples(10, samples, 3);
    channel->appendSamples(20, samples, 0);
    ASSERT_EQ(channel->plotChannel.points.size(), 3u);
    EXPECT_EQ(channel->plotChannel.points[0], QPointF(10, 1.5));
    EXPECT_EQ(channel->plotChannel.points[2], QPointF(12, 3.25));

    channel->plotChannel.clear();
    channel->appendSamples(std::numeric_limits<int>::max(), samples, 2);
    ASSERT_EQ(channel->plotChannel.points.size(), 2u);
    EXPECT_EQ(channel->plotChannel.points[0].x(), 2147483647.0);
    EXPECT_EQ(channel->plotChannel.points[1].x(), -2147483648.0);
}

// A scale of 0 places no point: the canvas draws nothing of the channel and
// computes no non-finite pixel.
TEST_F(OscilloscopeChannel, ZeroScaleDrawsNothing)
{
    auto* scope = dynamic_cast<PGuiItem_Oscilloscope_Widget*>(create("oscilloscope"));
    PGuiItem_OscilloscopeChannel_Widget* channel = newScopeChannel(scope);
    const float samples[] = {1.0f, 2.0f};
    channel->appendSamples(0, samples, 2);
    EXPECT_EQ(channel->setKavrioProperty("unit-per-division-y", "0"), 0.0);
    scope->resize(900, 500);
    EXPECT_FALSE(scope->grab().isNull());
    EXPECT_TRUE(channel->plotChannel.getPath().isEmpty());
    EXPECT_EQ(channel->plotChannel.scale(QPointF(1, 1)), QPoint());
}

TEST_F(OscilloscopeChannel, LivesOnlyUnderAnOscilloscope)
{
    PGuiItem_OscilloscopeChannel_Widget* channel = newScopeChannel();
    Plugin_GuiItem_Widget* graph = create("graph");
    Plugin_GuiItem_Widget* scope = create("oscilloscope");
    EXPECT_FALSE(channel->acceptTreeItemParent(graph));
    EXPECT_FALSE(channel->acceptTreeItemParent(nullptr));
    EXPECT_TRUE(channel->acceptTreeItemParent(scope));
    EXPECT_FALSE(channel->setTreeItemParent(graph, -1));
    EXPECT_EQ(channel->getTreeItemParent(), nullptr);
}
