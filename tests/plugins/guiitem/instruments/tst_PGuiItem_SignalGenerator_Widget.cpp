// The signal generator and its sine, square and triangle channels: their
// properties, the waves they write into real signals of every numeric type,
// the ticks of the real timer, the check box, and channels or generators
// that a consumer deletes in the middle of a tick.
#include "InstrumentsFixture.h"

#include "AbstractTreeItem_PropertyEditor.h"
#include "DataItem.h"
#include "KavrioProperty.h"
#include "LogCapture.h"
#include "PGuiItem_Basic.h"
#include "PGuiItem_SignalGeneratorChannelA_Widget.h"
#include "PGuiItem_SignalGeneratorChannelSine_Widget.h"
#include "PGuiItem_SignalGenerator_Widget.h"
#include "PGuiItem_TimeOfDay.h"
#include "PluginInterface_GuiItem.h"
#include "Signal_PortIn.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr int intMax = std::numeric_limits<int>::max();

// One value a recorder's signal got.
struct Received
{
    QString signal;
    QVariant value;
};

// Hears every value of its signal as it is written, into a log it may share
// with other recorders, and may act on it (as a match event or a script
// would) before the write returns.
class Recorder : public Signal_PortOwnerDummy
{
public:
    Recorder(const QString& path, QList<Received>& log)
        : Signal_PortOwnerDummy(path)
        , path(path)
        , log(log)
    {
        setUpdateRule(UpdateRule_allOnNewData);
    }
    ~Recorder() override { disconnectInput(nullptr); }

    using Signal_PortOwnerDummy::receiveValue;
    void receiveValue(Signal_PortIn*, quint64 value, bool) override { hear(QVariant(qulonglong(value))); }
    void receiveValue(Signal_PortIn*, qint64 value, bool) override { hear(QVariant(qlonglong(value))); }
    void receiveValue(Signal_PortIn*, float value, bool) override { hear(QVariant(value)); }

    // Runs on every value.
    std::function<void()> onValue;
    // Runs on the next value only.
    std::function<void()> onNextValue;

private:
    void hear(const QVariant& value)
    {
        log.append({path, value});
        if (onValue)
            onValue();
        if (onNextValue) {
            const std::function<void()> action = std::move(onNextValue);
            onNextValue = nullptr;
            action();
        }
    }

    QString path;
    QList<Received>& log;
};

class SignalGenerator : public InstrumentsFixture
{
protected:
    // The workbench tells each container which kinds it may hold.
    static void SetUpTestSuite()
    {
        InstrumentsFixture::SetUpTestSuite();
        templateOf(QStringLiteral("signalGenerator"))->registerChilds(templates);
    }

    void TearDown() override
    {
        recorders.clear();
        PGuiItem_TimeOfDay::unpin();
        InstrumentsFixture::TearDown();
    }

    PGuiItem_SignalGenerator_Widget* newGenerator()
    {
        return dynamic_cast<PGuiItem_SignalGenerator_Widget*>(create(QStringLiteral("signalGenerator")));
    }

    // A channel of the kind ("Sine", "Square", "Triangle") writing to the
    // signal (none: unbound), placed under the generator at the index when
    // one is given; the generator then owns it.
    PGuiItem_SignalGeneratorChannelA_Widget* newChannel(const QString& kind, const QString& output,
                                                        PGuiItem_SignalGenerator_Widget* generator = nullptr,
                                                        int index = -1)
    {
        auto* channel = dynamic_cast<PGuiItem_SignalGeneratorChannelA_Widget*>(
            create(QStringLiteral("signalGeneratorChannel") + kind));
        if (!channel)
            return nullptr;
        bind(channel, QString(), output);
        if (generator) {
            EXPECT_TRUE(channel->setTreeItemParent(generator, index));
            items.removeOne(channel);
        }
        return channel;
    }

    Recorder& record(const QString& path)
    {
        recorders.push_back(std::make_unique<Recorder>(path, received));
        EXPECT_TRUE(recorders.back()->connectInput(signal(path))) << path.toStdString();
        return *recorders.back();
    }

    void remove(Plugin_GuiItem_Widget* item)
    {
        items.removeOne(item);
        item->getPlugin()->deleteWidget(item);
    }

    QList<Received> received;
    std::vector<std::unique_ptr<Recorder>> recorders;
    LogCapture log;
};

// The waves as their shapes are defined, written apart from the items'
// arithmetic: the triangle through acos(cos), the square by the sign of
// the sine. The argument of sine and square is taken as a float, as the
// items do.
double expectedWave(const QString& kind, double frequency, double amplitude, double phase, double offset,
                    double seconds)
{
    const double argument = 2.0 * M_PI * frequency * seconds + phase;
    const double rounded = double(float(argument));
    if (kind == QLatin1String("Sine"))
        return amplitude * std::sin(rounded) + offset;
    if (kind == QLatin1String("Square"))
        return (std::sin(rounded) > 0.0 ? amplitude : -amplitude) + offset;
    return amplitude * (1.0 - 2.0 * std::acos(std::cos(argument)) / M_PI) + offset;
}

// An item that counts the resets its open property editor asks of it.
template <class Item>
class Counting : public Item
{
public:
    using Item::Item;
    void resetTreeItem() override
    {
        ++refreshes;
        Item::resetTreeItem();
    }
    int refreshes = 0;
};

double secondsOf(const QTime& time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000.0 : 0.0;
}

} // namespace

// --- Properties ---------------------------------------------------------------------

TEST_F(SignalGenerator, DefaultsAndHelpTexts)
{
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->getKavrioProperty("update-interval"), QVariant(100));
    EXPECT_EQ(generator->getKavrioProperty("update-interval").type(), QVariant::Int);
    EXPECT_EQ(generator->getKavrioProperty("on"), QVariant(false));
    EXPECT_EQ(generator->getTimer()->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(generator->getTickTime().isValid());
    EXPECT_EQ(generator->kavrioProperty("update-interval")->getDocText(), "Signal update interval in ms");
    EXPECT_EQ(generator->kavrioProperty("on")->getDocText(), "Start stop the signal generator");
    for (const char* name : {"data-in", "data-out", "auto-connect", "update-method"})
        EXPECT_FALSE(generator->isKavrioPropertyEnabled(name)) << name;
    for (const char* name : {"layout", "update-interval", "on"})
        EXPECT_TRUE(generator->isKavrioPropertyEnabled(name)) << name;
    EXPECT_EQ(generator->getEnableCheckBox()->text(), "enable / disable signal generator");
    EXPECT_EQ(generator->getEnableCheckBox()->objectName(), "__enable");
    EXPECT_EQ(generator->getInputWidget()->objectName(), "__group");
    const QStringList accepted{"signalGeneratorChannelSine", "signalGeneratorChannelSquare",
                               "signalGeneratorChannelTriangle", "signalGeneratorChannelRadarMap",
                               "signalGeneratorChannelImageBuffer"};
    EXPECT_EQ(generator->getAcceptedChildTypes(), accepted);

    for (const char* kind : {"Sine", "Square", "Triangle"}) {
        SCOPED_TRACE(kind);
        PGuiItem_SignalGeneratorChannelA_Widget* channel = newChannel(kind, QString());
        ASSERT_NE(channel, nullptr);
        const QList<QPair<const char*, float>> defaults{
            {"frequency", 0.1f}, {"amplitude", 1.0f}, {"phase", 0.0f}, {"offset", 0.0f}};
        for (const auto& row : defaults) {
            const QVariant value = channel->getKavrioProperty(row.first);
            EXPECT_EQ(value.userType(), int(QMetaType::Float)) << row.first;
            EXPECT_EQ(value.toFloat(), row.second) << row.first;
        }
        EXPECT_EQ(channel->kavrioProperty("frequency")->getDocText(), "Signal frequency in Hz");
        EXPECT_EQ(channel->kavrioProperty("amplitude")->getDocText(), "Signal amplitude");
        EXPECT_EQ(channel->kavrioProperty("phase")->getDocText(), "Signal phase in rad");
        EXPECT_EQ(channel->kavrioProperty("offset")->getDocText(), "Signal offset");
        EXPECT_EQ(channel->kavrioProperty("enabled")->getDefaultValue(), "disabled");
        for (const char* name : {"data-in", "auto-connect", "update-method"})
            EXPECT_FALSE(channel->isKavrioPropertyEnabled(name)) << name;
        EXPECT_TRUE(channel->isKavrioPropertyEnabled("data-out"));
        EXPECT_EQ(channel->getChannelLabel()->objectName(), "__signalGeneratorChannel");
    }
}

// Each write in turn on one generator and one channel: the value read back,
// how many data-changed notifications it raised and how many warnings.
TEST_F(SignalGenerator, WritesReadBackWithOneNotificationPerChange)
{
    // The open property editor reloads its rows on every data-changed
    // notification, asking the item to reset first: that call is counted.
    auto* generator = new Counting<PGuiItem_SignalGenerator_Widget>(root);
    auto* channel = new Counting<PGuiItem_SignalGeneratorChannelSine_Widget>(root);
    items << generator << channel;
    for (Plugin_GuiItem_Widget* item : {static_cast<Plugin_GuiItem_Widget*>(generator),
                                        static_cast<Plugin_GuiItem_Widget*>(channel)})
        item->getPropertyEditor()->createWidget();
    auto notifications = [&](Plugin_GuiItem_Widget* item) {
        return item == generator ? generator->refreshes : channel->refreshes;
    };

    struct Case
    {
        Plugin_GuiItem_Widget* item;
        const char* name;
        QVariant value;
        QVariant readBack;
        int notifications;
        int warnings;
    };
    const QList<Case> cases{
        {generator, "update-interval", "250", 250, 1, 0},
        {generator, "update-interval", "250", "250", 0, 0},
        {generator, "update-interval", 250, 250, 0, 0},
        // Below 1 ms (and text that is no whole number) runs at 1 ms.
        {generator, "update-interval", "0", 1, 1, 1},
        {generator, "update-interval", "1", "1", 0, 0},
        {generator, "update-interval", "-5", 1, 1, 1},
        {generator, "update-interval", "abc", 1, 1, 1},
        {generator, "update-interval", "2.5", 1, 1, 1},
        // Beyond the int range: the largest interval, not a wrapped one.
        {generator, "update-interval", "99999999999", intMax, 1, 1},
        {generator, "update-interval", "99999999999999999999999", intMax, 1, 1},
        {generator, "update-interval", "100", 100, 1, 0},
        {generator, "on", true, true, 1, 0},
        {generator, "on", "true", "true", 0, 0},
        {generator, "on", "", false, 1, 0},
        {generator, "on", false, false, 0, 0},
        {generator, "on", "yes", true, 1, 0},
        {generator, "on", "false", false, 1, 0},
        {channel, "amplitude", "2.5", 2.5f, 1, 0},
        {channel, "amplitude", "2.5", "2.5", 0, 0},
        {channel, "phase", "1", 1.0f, 1, 0},
        {channel, "phase", "pi", 0.0f, 1, 0},
        {channel, "offset", "-3", -3.0f, 1, 0},
        {channel, "frequency", "inf", std::numeric_limits<float>::infinity(), 1, 0},
        {channel, "frequency", "-1e39", -std::numeric_limits<float>::infinity(), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value.toString().toStdString());
        messages.clear();
        const int before = notifications(c.item);
        EXPECT_EQ(c.item->setKavrioProperty(c.name, c.value), c.readBack);
        EXPECT_EQ(c.item->getKavrioProperty(c.name), c.readBack);
        EXPECT_EQ(notifications(c.item) - before, c.notifications);
        EXPECT_EQ(messages.texts(QtWarningMsg).size(), c.warnings);
    }
    // The check box shows what "on" reads.
    EXPECT_FALSE(generator->getEnableCheckBox()->isChecked());

    // The line names its item, and goes where every load line goes.
    messages.clear();
    generator->setKavrioProperty("title", "Drive");
    generator->setKavrioProperty("update-interval", "-5");
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList("Signal Generator 'Drive': Property 'update-interval' only supports values from 1 to "
                          "2147483647, found: '-5'. Value set to 1"));
    messages.clear();
    // A NaN parameter reads back as NaN (and is never equal to itself).
    EXPECT_TRUE(std::isnan(channel->setKavrioProperty("phase", "nan").toFloat()));
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty());
    generator->getPropertyEditor()->close();
    channel->getPropertyEditor()->close();
}

// "on" written true while on does not restart the timer: the time left to
// the first tick goes on running down. The interval is a minute, so that no
// tick comes while the test measures (Qt rounds such a timer to whole
// seconds).
TEST_F(SignalGenerator, OnTwiceStartsOnce)
{
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    generator->setKavrioProperty("update-interval", "60000");
    QElapsedTimer clock;
    clock.start();
    generator->setKavrioProperty("on", true);
    ASSERT_TRUE(waitFor([&] { return clock.elapsed() >= 3000; }));
    generator->setKavrioProperty("on", true);
    EXPECT_TRUE(generator->getTimer()->isActive());
    // Restarted, it would have nearly the whole minute left.
    EXPECT_LT(generator->getTimer()->remainingTime(), 60000 - 3000 + 1000);
    EXPECT_TRUE(generator->getEnableCheckBox()->isChecked());
}

// --- The real timer ----------------------------------------------------------------------

TEST_F(SignalGenerator, NewIntervalWhileRunningSpacesTheTicks)
{
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    newChannel("Sine", "f", generator);
    Recorder& reader = record("f");
    generator->setKavrioProperty("on", true);
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }));

    // The timer restarts with the new interval: the k-th tick after the
    // change is due (k + 1) intervals later and never comes earlier, however
    // late a loaded machine delivers it (Qt may move a timer of this kind by
    // 5 % of its interval). A timer left at 100 ms would tick long before.
    QElapsedTimer clock;
    QList<qint64> ticks;
    reader.onValue = [&] { ticks.append(clock.elapsed()); };
    clock.start();
    EXPECT_EQ(generator->setKavrioProperty("update-interval", "250"), 250);
    EXPECT_EQ(generator->getTimer()->interval(), 250);
    ASSERT_TRUE(waitFor([&] { return ticks.size() >= 4; }));
    for (int k = 0; k < ticks.size(); ++k)
        EXPECT_GE(ticks[k], (k + 1) * 237) << k;
}

// Faulty intervals run at 1 ms, not at 0 ms on every pass of the event loop
// nor not at all; each write warns once and Qt itself says nothing.
TEST_F(SignalGenerator, FaultyIntervalsRunAtOneMillisecond)
{
    for (const char* text : {"0", "-5", "abc"}) {
        SCOPED_TRACE(text);
        PGuiItem_SignalGenerator_Widget* generator = newGenerator();
        messages.clear();
        generator->setKavrioProperty("update-interval", text);
        EXPECT_EQ(messages.texts(QtWarningMsg).size(), 1);
        EXPECT_EQ(generator->getTimer()->interval(), 1);
        // Ticks are delivered by the event loop, which runs only from here
        // on: a 1 ms timer gives at most one a millisecond (a late one is not
        // made up), one of 0 ms one on every pass of the loop.
        QElapsedTimer clock;
        clock.start();
        QSignalSpy ticks(generator->getTimer(), &QTimer::timeout);
        generator->setKavrioProperty("on", true);
        EXPECT_TRUE(waitFor([&] { return ticks.count() >= 50; }));
        generator->setKavrioProperty("on", false);
        EXPECT_LE(ticks.count(), clock.elapsed() + 1);
        // The item's own line, and nothing from Qt.
        EXPECT_EQ(messages.texts(QtWarningMsg).size(), 1) << messages.texts(QtWarningMsg).join('\n').toStdString();
        remove(generator);
    }
}

// Channels are asked in the tree's order, wherever they were inserted (the
// order they have when the project is opened again), all with the tick's
// time; each reader gets one value a tick.
TEST_F(SignalGenerator, TicksReachChannelsInTreeOrder)
{
    const QTime pinned(1, 2, 3, 456);
    PGuiItem_TimeOfDay::pin(pinned);
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    auto* first = newChannel("Sine", "f", generator, -1);
    auto* second = newChannel("Square", "s16", generator, 0);
    auto* third = newChannel("Sine", "s32", generator, 0);
    for (auto* channel : {first, second, third})
        channel->setKavrioProperty("amplitude", "1000");
    ASSERT_EQ(generator->getTreeItemChildAt(0), third);
    ASSERT_EQ(generator->getTreeItemChildAt(2), first);
    ASSERT_EQ(generator->getChannels(), (QList<PGuiItem_SignalGeneratorChannel_Widget*>{third, second, first}));
    // The check box stays behind the channels.
    QLayout* layout = generator->getInputWidget()->layout();
    EXPECT_EQ(layout->indexOf(generator->getEnableCheckBox()), layout->count() - 1);
    for (const char* path : {"f", "s16", "s32"})
        record(path);

    generator->setKavrioProperty("update-interval", "5");
    generator->setKavrioProperty("on", true);
    ASSERT_TRUE(waitFor([&] { return received.size() >= 9; }));
    generator->setKavrioProperty("on", false);
    EXPECT_EQ(generator->getTickTime(), pinned);

    ASSERT_EQ(received.size() % 3, 0);
    const double seconds = secondsOf(pinned);
    const float sine = float(expectedWave("Sine", 0.1, 1000, 0, 0, seconds));
    const float square = float(expectedWave("Square", 0.1, 1000, 0, 0, seconds));
    for (int i = 0; i < received.size(); i += 3) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].signal, "s32");
        EXPECT_EQ(received[i + 1].signal, "s16");
        EXPECT_EQ(received[i + 2].signal, "f");
        EXPECT_EQ(received[i].value.toLongLong(), qint64(sine));
        EXPECT_EQ(received[i + 1].value.toLongLong(), qint64(square));
        EXPECT_FLOAT_EQ(received[i + 2].value.toFloat(), sine);
    }
}

// A click on the box starts the generator, another stops it; a box
// released unticked stops it too.
TEST_F(SignalGenerator, CheckBoxStartsAndStops)
{
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    showInWindow({generator});
    QCheckBox* box = generator->getEnableCheckBox();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    EXPECT_EQ(generator->getKavrioProperty("on"), QVariant(true));
    EXPECT_TRUE(generator->getTimer()->isActive());
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    EXPECT_EQ(generator->getKavrioProperty("on"), QVariant(false));
    EXPECT_FALSE(generator->getTimer()->isActive());

    // The property ticks the box; a click then unticks it and stops.
    generator->setKavrioProperty("on", "true");
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    EXPECT_FALSE(generator->getTimer()->isActive());
}

TEST_F(SignalGenerator, ChannelLabelShowsTitleAndSignal)
{
    PGuiItem_SignalGeneratorChannelA_Widget* channel = newChannel("Sine", QString());
    // Just made, with neither a title nor a signal, it names nothing.
    channel->reload();
    EXPECT_EQ(channel->getChannelLabel()->text(), "");
    channel->setKavrioProperty("title", "Sine");
    channel->reload();
    EXPECT_EQ(channel->getChannelLabel()->text(), "Sine ()");
    channel->setKavrioProperty("data-out", "device.x");
    channel->reload();
    EXPECT_EQ(channel->getChannelLabel()->text(), "Sine (device.x)");
}

// A channel without a title keeps the title's place: its label stands in
// the second column, under the titled channel's "title (signal)", not in
// the first column where the titles stand.
TEST_F(SignalGenerator, UntitledChannelKeepsItsSignalInTheSecondColumn)
{
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    generator->setKavrioProperty("layout", "vertical");
    PGuiItem_SignalGeneratorChannelA_Widget* titled = newChannel("Sine", "f", generator);
    titled->setKavrioProperty("title", "Sine");
    PGuiItem_SignalGeneratorChannelA_Widget* untitled = newChannel("Square", QString(), generator);
    for (Plugin_GuiItem_Widget* item : {static_cast<Plugin_GuiItem_Widget*>(generator),
                                        static_cast<Plugin_GuiItem_Widget*>(titled),
                                        static_cast<Plugin_GuiItem_Widget*>(untitled)})
        item->reload();
    window = std::make_unique<QWidget>();
    generator->setParent(window.get());
    generator->setGeometry(0, 0, 600, 160);
    window->resize(600, 160);
    window->show();
    QApplication::processEvents();

    EXPECT_EQ(untitled->getChannelLabel()->text(), "");
    auto* untitledTitle = untitled->findChild<QLabel*>(QStringLiteral("__title"));
    ASSERT_NE(untitledTitle, nullptr);
    EXPECT_FALSE(untitledTitle->isVisible());
    const int titledValueLeft = titled->getChannelLabel()->mapTo(generator, QPoint()).x();
    const int untitledValueLeft = untitled->getChannelLabel()->mapTo(generator, QPoint()).x();
    const int titleLeft = titled->findChild<QLabel*>(QStringLiteral("__title"))->mapTo(generator, QPoint()).x();
    EXPECT_GT(untitledValueLeft, titleLeft + titled->width() / 4);
    EXPECT_NEAR(untitledValueLeft, titledValueLeft, titled->width() / 10);
}

// --- Waves -----------------------------------------------------------------------------------

// Each row: one generate at a set time into one signal, against the shape's
// definition (float signals) or the value the signal's type holds.
TEST_F(SignalGenerator, WavesAtSetTimes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* kind;
        float frequency;
        float amplitude;
        float phase;
        float offset;
        QTime time;
        const char* path;
        // Integer signals: the value expected; float signals: the formula.
        QVariant integer;
    };
    const QList<Case> cases{
        // f 0, phi 0: square low, triangle high, sine at the offset.
        {"Sine", 0, 2, 0, 0.5f, QTime(12, 0), "f", {}},
        {"Square", 0, 2, 0, 0.5f, QTime(12, 0), "f", {}},
        {"Triangle", 0, 2, 0, 0.5f, QTime(12, 0), "f", {}},
        // Moving waves at several times, and an invalid time counting as 0.
        {"Sine", 0.3f, 3, 0.2f, 1, QTime(0, 0, 1, 250), "f", {}},
        {"Square", 0.3f, 3, 0.2f, 1, QTime(0, 0, 1, 250), "f", {}},
        {"Square", 0.3f, 3, 0.2f, 1, QTime(0, 0, 2, 500), "f", {}},
        {"Triangle", 0.3f, 3, 0.2f, 1, QTime(0, 0, 1, 250), "f", {}},
        {"Triangle", 0.3f, 3, 0.2f, 1, QTime(0, 0, 3, 100), "f", {}},
        {"Triangle", 0.1f, 1, 0, 0, QTime(23, 59, 59, 999), "f", {}},
        {"Sine", 0.3f, 3, 0.2f, 1, QTime(), "f", {}},
        {"Triangle", 0.3f, 3, 0.2f, 1, QTime(), "f", {}},
        // Integer signals truncate toward zero.
        {"Sine", 0, 1, 0, -2.7f, QTime(1, 0), "s16", qlonglong(-2)},
        {"Sine", 0, 1, 0, 2.9f, QTime(1, 0), "u8", qulonglong(2)},
        {"Triangle", 0, 4294967296.0f, 0, 0, QTime(1, 0), "u64", qulonglong(4294967296ULL)},
        // Outside the type's range: as the signal's own port converts.
        {"Triangle", 0, 1e30f, 0, 0, QTime(1, 0), "s16", qlonglong(32767)},
        {"Square", 0, 1e30f, 0, 0, QTime(1, 0), "s16", qlonglong(-32768)},
        {"Sine", 0, 1e30f, 0, 0, QTime(1, 0), "s16", qlonglong(0)},
        {"Triangle", 0, 1e30f, 0, 0, QTime(1, 0), "s8", qlonglong(-1)},
        {"Square", 0, 1, 0, 0, QTime(1, 0), "u8", qulonglong(255)},
        {"Triangle", 0, 4294967296.0f, 0, 0, QTime(1, 0), "u32", qulonglong(0)},
        {"Sine", nan, 1, 0, 0, QTime(1, 0), "u8", qulonglong(0)},
        {"Sine", inf, 1, 0, 0, QTime(1, 0), "u8", qulonglong(0)},
        {"Triangle", 0, inf, 0, 0, QTime(1, 0), "s64", qlonglong(std::numeric_limits<qint64>::max())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " into " + c.path + " at " + c.time.toString().toStdString() + " A "
                     + std::to_string(c.amplitude) + " f " + std::to_string(c.frequency));
        received.clear();
        Recorder& reader = record(c.path);
        PGuiItem_SignalGeneratorChannelA_Widget* channel = newChannel(c.kind, c.path);
        channel->setKavrioProperty("frequency", c.frequency);
        channel->setKavrioProperty("amplitude", c.amplitude);
        channel->setKavrioProperty("phase", c.phase);
        channel->setKavrioProperty("offset", c.offset);
        channel->generate(c.time);
        ASSERT_EQ(received.size(), 1);
        if (c.integer.isValid()) {
            EXPECT_EQ(received[0].value, c.integer);
        } else {
            const double expected =
                expectedWave(c.kind, c.frequency, c.amplitude, c.phase, c.offset, secondsOf(c.time));
            EXPECT_NEAR(received[0].value.toFloat(), expected, 1e-4);
        }
        reader.disconnectInput(nullptr);
    }
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_warning).isEmpty());
}

// A negative argument keeps the triangle periodic and inside its band; a
// negative amplitude mirrors every wave about the offset.
TEST_F(SignalGenerator, NegativeArgumentsAndAmplitudes)
{
    record("f");
    auto valueOf = [&](const char* kind, float amplitude, float phase, const QTime& time) {
        received.clear();
        PGuiItem_SignalGeneratorChannelA_Widget* channel = newChannel(kind, "f");
        channel->setKavrioProperty("frequency", "-0.7");
        channel->setKavrioProperty("amplitude", amplitude);
        channel->setKavrioProperty("phase", phase);
        channel->setKavrioProperty("offset", "5");
        channel->generate(time);
        return received.size() == 1 ? double(received[0].value.toFloat()) : std::nan("");
    };
    for (float phase : {-0.5f, -3.0f, -7.25f, -100.0f}) {
        for (int milliseconds : {0, 130, 1700}) {
            SCOPED_TRACE(std::to_string(phase) + " at " + std::to_string(milliseconds));
            const QTime time = QTime(0, 0).addMSecs(milliseconds);
            const double value = valueOf("Triangle", -2, phase, time);
            EXPECT_NEAR(value, valueOf("Triangle", -2, phase + float(2 * M_PI), time), 1e-4);
            EXPECT_GE(value, 3.0 - 1e-5);
            EXPECT_LE(value, 7.0 + 1e-5);
            EXPECT_NEAR(value, expectedWave("Triangle", -0.7, -2, phase, 5, milliseconds / 1000.0), 1e-4);
            for (const char* kind : {"Sine", "Square", "Triangle"})
                EXPECT_NEAR(valueOf(kind, 2, phase, time) - 5, -(valueOf(kind, -2, phase, time) - 5), 1e-4) << kind;
        }
    }
}

// Without a signal on data-out a channel writes nothing, and says nothing.
TEST_F(SignalGenerator, UnboundChannelWritesNothing)
{
    record("f");
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    newChannel("Sine", QString(), generator);
    newChannel("Triangle", QString(), generator);
    generator->onTimer();
    generator->onTimer();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_warning).isEmpty());
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty());
}

// --- Deleted in the middle -------------------------------------------------------------------

TEST_F(SignalGenerator, DeletingTheRunningGeneratorStopsTheTicks)
{
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    QPointer<PGuiItem_SignalGeneratorChannel_Widget> channel = newChannel("Sine", "f", generator);
    record("f");
    generator->setKavrioProperty("update-interval", "1");
    generator->setKavrioProperty("on", true);
    ASSERT_TRUE(waitFor([&] { return received.size() >= 3; }));
    remove(generator);
    EXPECT_TRUE(channel.isNull());
    const int before = received.size();
    // Ten turns of a timer ten times the generator's interval.
    ASSERT_TRUE(runTimerTurns(10, 10));
    EXPECT_EQ(received.size(), before);
}

// A consumer of the first channel's value deletes the second channel, or
// adds a channel, or deletes the generator, before the write returns.
TEST_F(SignalGenerator, ConsumersChangingChannelsMidTick)
{
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    newChannel("Sine", "f", generator);
    QPointer<PGuiItem_SignalGeneratorChannelA_Widget> second = newChannel("Square", "s16", generator);
    newChannel("Triangle", "s32", generator);
    Recorder& first = record("f");
    record("s16");
    record("s32");

    first.onNextValue = [&] { generator->deleteTreeItemChild(second); };
    generator->onTimer();
    EXPECT_TRUE(second.isNull());
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[1].signal, "s32");
    EXPECT_EQ(generator->getChannels().size(), 2);

    // A channel added during a tick waits for the next one.
    QPointer<PGuiItem_SignalGeneratorChannelA_Widget> added;
    first.onNextValue = [&] { added = newChannel("Sine", "u8", generator); };
    record("u8");
    received.clear();
    generator->onTimer();
    EXPECT_EQ(received.size(), 2);
    ASSERT_FALSE(added.isNull());
    received.clear();
    generator->onTimer();
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[2].signal, "u8");

    // The generator itself goes: the tick ends there.
    QPointer<PGuiItem_SignalGenerator_Widget> watched = generator;
    first.onNextValue = [&] { remove(generator); };
    received.clear();
    watched->onTimer();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(received.size(), 1);
}

// --- Refusals -------------------------------------------------------------------------------

TEST_F(SignalGenerator, RefusesWhatIsNoChannelAndChannelsRefuseOtherParents)
{
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    Plugin_GuiItem_Widget* label = create(QStringLiteral("label"));
    EXPECT_FALSE(label->setTreeItemParent(generator, -1));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error),
              QStringList("PGuiItem_SignalGenerator_Widget::insertTreeItemChild(): signal generator element can only "
                          "accept signal generator channel"));
    EXPECT_EQ(generator->getTreeItemChildCount(), 0);
    EXPECT_TRUE(generator->getChannels().isEmpty());

    // A logger channel is no generator channel either.
    log.clear();
    EXPECT_FALSE(generator->insertChild(-1, create(QStringLiteral("loggerChannel"))));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error),
              QStringList("PGuiItem_SignalGenerator_Widget::insertTreeItemChild(): signal generator element can only "
                          "accept signal generator channel"));
    EXPECT_TRUE(generator->getChannels().isEmpty());

    Plugin_GuiItem_Widget* page = create(QStringLiteral("tabPage"));
    PGuiItem_SignalGeneratorChannelA_Widget* channel = newChannel("Triangle", QString());
    messages.clear();
    EXPECT_FALSE(channel->setTreeItemParent(page, -1));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("'signalGeneratorChannelTriangle' does not accept "
                                                                "'%1' as parent")
                                                     .arg(page->getTreeItemShortInfoPath())))
        << messages.texts(QtCriticalMsg).join('\n').toStdString();
    EXPECT_EQ(page->getTreeItemChildCount(), 0);
    EXPECT_EQ(channel->getTreeItemParent(), nullptr);
    EXPECT_FALSE(channel->acceptTreeItemParent(nullptr));

    // Not even a signal binds to the generator itself.
    EXPECT_FALSE(generator->connectOutput(signal("f")));
}
