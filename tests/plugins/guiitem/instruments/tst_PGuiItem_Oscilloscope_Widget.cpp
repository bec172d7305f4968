// The oscilloscope item talking to a target through two char signals: the
// commands it writes, what each reply does to its controls and channels, the
// warnings of broken or unexpected replies, the settings rule and its
// children.
#include "InstrumentsFixture.h"

#include "DataItem.h"
#include "OscilloscopeReplies.h"
#include "PGuiItem_OscilloscopeChannel_Widget.h"
#include "PGuiItem_Oscilloscope_Widget.h"
#include "PluginInterface_GuiItem.h"
#include "Signal_PortIn.h"
#include "xyGraph.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTest>

#include <limits>

using namespace OscilloscopeReplies;

namespace {

// Takes every byte array written into the signal it reads, in order.
class CommandRecorder : public Signal_PortOwnerDummy
{
public:
    CommandRecorder() : Signal_PortOwnerDummy(QStringLiteral("target"))
    {
        setUpdateRule(UpdateRule_onNewData);
    }
    void receiveValue(Signal_PortIn*, QByteArray bytes) override { commands.append(bytes); }
    using Signal_PortOwnerDummy::receiveValue;
    QList<QByteArray> commands;
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

const QByteArray refreshBytes = hex("021100000000");

class Oscilloscope : public InstrumentsFixture
{
protected:
    void SetUp() override
    {
        InstrumentsFixture::SetUp();
        // Commands go out on "cmd", replies come back on "reply".
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QStringLiteral("<signals><var name=\"cmd\" type=\"char\" "
                                                       "access=\"read-write\"/><var name=\"reply\" type=\"char\" "
                                                       "access=\"read-write\"/></signals>")));
        for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
            ASSERT_NE(pool.importChildFromXmlX(node, Version(2, 38, 0), -1), nullptr);
        ASSERT_TRUE(target.connectInput(signal("cmd")));
    }

    void TearDown() override
    {
        target.disconnectInput(nullptr);
        InstrumentsFixture::TearDown();
    }

    PGuiItem_Oscilloscope_Widget* newScope(bool withOutput = true)
    {
        auto* scope = dynamic_cast<PGuiItem_Oscilloscope_Widget*>(create("oscilloscope"));
        if (scope)
            bind(scope, "reply", withOutput ? "cmd" : QString());
        return scope;
    }

    void reply(const QByteArray& message) { writeBytes("reply", message); }

    template <class Widget>
    static Widget* part(QWidget* scope, const char* name)
    {
        auto* widget = scope->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static QStringList entries(QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    // Chooses an entry as the user does: the box reports it activated.
    static void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    static void finishEditing(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->editingFinished();
    }

    CommandRecorder target;
};

} // namespace

TEST_F(Oscilloscope, NewOscilloscope)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->getDisplayName(), "Oscilloscope");
    EXPECT_EQ(scope->minimumHeight(), 450);
    EXPECT_EQ(scope->getAcceptedChildTypes(), QStringList{"oscilloscopeChannel"});
    EXPECT_EQ(scope->updateRule, Signal_PortOwner::UpdateRule_allOnNewData);
    EXPECT_EQ(scope->getIconPath(), ":/PGuiItem_Basic/oscilloscope/graphImages/toolIcon.png");
    for (const char* name : {"update-method", "auto-connect"})
        EXPECT_FALSE(scope->isKavrioPropertyEnabled(name)) << name;
    const QList<QPair<const char*, QVariant>> defaults{
        {"legend-pos", "top"}, {"division-x", 10}, {"division-y", 10},
        {"offset-y", 5.0},     {"unit-x", "s"},    {"time-per-division-x", 1.0f},
    };
    for (const auto& row : defaults)
        EXPECT_EQ(scope->getKavrioProperty(row.first), row.second) << row.first;

    const xyGraph* canvas = scope->getCanvas();
    EXPECT_EQ(canvas->bufferDepth, 512);
    EXPECT_EQ(canvas->samplePeriod, 1.0f);
    EXPECT_EQ(canvas->samplePeriodFactor, 1.0);
    EXPECT_TRUE(canvas->running);
    EXPECT_EQ(scope->getTriggerMode(), -1);
    EXPECT_EQ(scope->getTriggerChannel(), -1);

    EXPECT_EQ(part<QLineEdit>(scope, "levelLineEdit")->text(), "0");
    EXPECT_EQ(part<QLineEdit>(scope, "samplingIntervalLineEdit")->text(), "1");
    EXPECT_EQ(part<QLineEdit>(scope, "bufferDepthLineEdit")->text(), "512");
    EXPECT_EQ(entries(part<QComboBox>(scope, "signalComboBox")), QStringList{"None"});
    EXPECT_EQ(part<QComboBox>(scope, "signalComboBox")->itemData(0), 255);
    EXPECT_EQ(entries(part<QComboBox>(scope, "timePerDivComboBox")),
              (QStringList{"1s/Div", "100ms/Div", "10ms/Div", "1ms/Div", "100us/Div", "10us/Div", "Zoom All"}));
    EXPECT_TRUE(part<QPushButton>(scope, "refreshStateButton")->isEnabled());

    // One view of the side panel at a time, Control with Trigger first.
    auto shown = [&] {
        QStringList names;
        for (const char* name : {"zoomBox", "controlBox", "triggerBox", "channelBox", "sidePanel"}) {
            if (part<QGroupBox>(scope, name)->isVisibleTo(scope))
                names << name;
        }
        return names;
    };
    EXPECT_EQ(shown(), (QStringList{"controlBox", "triggerBox", "sidePanel"}));
    part<QPushButton>(scope, "channelButton")->click();
    EXPECT_EQ(shown(), (QStringList{"channelBox", "sidePanel"}));
    part<QPushButton>(scope, "infoButton")->click();
    EXPECT_EQ(shown(), (QStringList{"zoomBox", "sidePanel"}));
    part<QPushButton>(scope, "hideButton")->click();
    EXPECT_TRUE(shown().isEmpty());
}

// The bytes on the wire: before any reply the unset trigger settings go out
// as 3 and 0xFFFF; after a state reply the target's own settings.
TEST_F(Oscilloscope, GoldenCommands)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    auto* run = part<QCheckBox>(scope, "runCheckBox");
    auto* refresh = part<QPushButton>(scope, "refreshStateButton");
    run->click();
    ASSERT_EQ(target.commands.size(), 1);
    EXPECT_EQ(target.commands[0], hex("00110000000000020000" "3d00" "0100" "ffff"));
    EXPECT_FALSE(refresh->isEnabled());

    State state;
    state.level = 1.5f;
    state.depth = 1000;
    state.flags = 0x15;
    state.interval = 10;
    state.trigger = 2;
    state.count = 3;
    reply(stateReply(state));
    EXPECT_EQ(target.commands.size(), 1);
    EXPECT_TRUE(run->isChecked());
    run->click();
    ASSERT_EQ(target.commands.size(), 2);
    EXPECT_EQ(target.commands[1], hex("00110000c03fe8030000140" "00a000200"));
    EXPECT_TRUE(refresh->isEnabled());

    refresh->click();
    ASSERT_EQ(target.commands.size(), 3);
    EXPECT_EQ(target.commands[2], refreshBytes);

    // Channel 1 to signal 3, chosen in the channel box.
    reply(signalInfoReply(3, "speed (km/h)"));
    auto* channelBox = part<QComboBox>(scope, "channelComboBox");
    auto* signalBox = part<QComboBox>(scope, "signalComboBox");
    choose(channelBox, 1);
    choose(signalBox, signalBox->findData(3));
    ASSERT_EQ(target.commands.size(), 4);
    EXPECT_EQ(target.commands[3], hex("051101000300"));
    // The same signal again is no change: nothing is sent.
    choose(signalBox, signalBox->findData(3));
    EXPECT_EQ(target.commands.size(), 4);
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

// Without a signal on data-out nothing is sent; refresh still resets the
// controls and an assignment still applies locally.
TEST_F(Oscilloscope, NothingSentWhileDataOutIsUnbound)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope(false);
    State state;
    state.count = 2;
    state.level = 4.0f;
    reply(stateReply(state));
    reply(signalInfoReply(7, "volts (V)"));
    part<QCheckBox>(scope, "runCheckBox")->click();
    EXPECT_TRUE(part<QPushButton>(scope, "refreshStateButton")->isEnabled());
    auto* signalBox = part<QComboBox>(scope, "signalComboBox");
    choose(part<QComboBox>(scope, "channelComboBox"), 0);
    choose(signalBox, signalBox->findData(7));
    EXPECT_EQ(scope->getChannels()[0]->plotChannel.signalId, 7);
    part<QPushButton>(scope, "refreshStateButton")->click();
    EXPECT_EQ(part<QLineEdit>(scope, "levelLineEdit")->text(), "0");
    EXPECT_EQ(entries(signalBox), QStringList{"None"});
    EXPECT_TRUE(target.commands.isEmpty());
}

// What a state reply shows: channels, combos, check boxes and selections.
TEST_F(Oscilloscope, StateReplies)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    State state;
    state.count = 3;
    state.trigger = 1;
    state.level = 0.25f;
    state.period = 0.002f;
    state.interval = 4;
    reply(stateReply(state));
    ASSERT_EQ(scope->getChannels().size(), 3);
    for (PGuiItem_OscilloscopeChannel_Widget* channel : scope->getChannels())
        EXPECT_EQ(channel->getKavrioProperty("visible"), "no");
    EXPECT_EQ(entries(part<QComboBox>(scope, "channelComboBox")), (QStringList{"CH0", "CH1", "CH2"}));
    auto* triggerBox = part<QComboBox>(scope, "triggerChannelComboBox");
    EXPECT_EQ(entries(triggerBox), (QStringList{"CH0", "CH1", "CH2"}));
    EXPECT_EQ(triggerBox->currentText(), "CH1");
    EXPECT_EQ(part<QLineEdit>(scope, "levelLineEdit")->text(), "0.25");
    EXPECT_EQ(part<QLineEdit>(scope, "samplingIntervalLineEdit")->text(), "4");
    EXPECT_EQ(part<QLineEdit>(scope, "samplingPeriodLineEdit")->text(), "0.002");
    EXPECT_EQ(scope->getCanvas()->samplePeriodFactor, 4.0);

    // Fewer channels remove none.
    state.count = 1;
    reply(stateReply(state));
    EXPECT_EQ(scope->getChannels().size(), 3);

    // Flags: Run, Single, mode and slope (2 and 3 select nothing).
    const struct
    {
        quint8 flags;
        bool run;
        bool single;
        const char* mode;
        const char* slope;
    } cases[] = {
        {0x00, false, false, "Normal", "Falling edge"},
        {0x01, true, false, "Normal", "Falling edge"},
        {0x02, false, true, "Normal", "Falling edge"},
        {0x14, false, false, "Automatic", "Rising edge"},
        {0x28, false, false, "", ""},
        {0x3F, true, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.flags));
        state.flags = c.flags;
        reply(stateReply(state));
        EXPECT_EQ(part<QCheckBox>(scope, "runCheckBox")->isChecked(), c.run);
        EXPECT_EQ(part<QPushButton>(scope, "refreshStateButton")->isEnabled(), !c.run);
        EXPECT_EQ(part<QCheckBox>(scope, "singleCheckBox")->isChecked(), c.single);
        EXPECT_EQ(part<QComboBox>(scope, "triggerModeComboBox")->currentText(), c.mode);
        EXPECT_EQ(part<QComboBox>(scope, "slopeComboBox")->currentText(), c.slope);
    }
    EXPECT_TRUE(target.commands.isEmpty());
}

// Signal names, assignments and the channel box.
TEST_F(Oscilloscope, SignalsAndAssignments)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    State state;
    state.count = 2;
    reply(stateReply(state));
    reply(signalInfoReply(3, "speed (km/h)"));
    reply(signalInfoReply(4, "count"));
    reply(signalInfoReply(4, "counter"));
    auto* signalBox = part<QComboBox>(scope, "signalComboBox");
    EXPECT_EQ(entries(signalBox), (QStringList{"None", "speed (km/h)", "counter"}));

    PGuiItem_OscilloscopeChannel_Widget* channel = scope->getChannels()[1];
    const float values[] = {1.0f};
    channel->appendSamples(0, values, 1);
    reply(assignmentReply(1, 3));
    EXPECT_EQ(channel->plotChannel.signalId, 3);
    EXPECT_EQ(channel->plotChannel.name, "speed (km/h)");
    EXPECT_EQ(channel->plotChannel.unitY, "(km/h)");
    EXPECT_TRUE(channel->plotChannel.points.empty());
    EXPECT_EQ(part<QComboBox>(scope, "channelComboBox")->itemText(1), "CH1: speed (km/h)");
    EXPECT_EQ(part<QComboBox>(scope, "triggerChannelComboBox")->itemText(1), "CH1: speed (km/h)");

    // The same signal again keeps the curve.
    channel->appendSamples(0, values, 1);
    reply(assignmentReply(1, 3));
    EXPECT_EQ(channel->plotChannel.points.size(), 1u);

    // 255 detaches: name, unit and curve go.
    reply(assignmentReply(1, 255));
    EXPECT_EQ(channel->plotChannel.signalId, 255);
    EXPECT_EQ(channel->plotChannel.name, "");
    EXPECT_EQ(channel->plotChannel.unitY, "");
    EXPECT_TRUE(channel->plotChannel.points.empty());
    EXPECT_EQ(part<QComboBox>(scope, "channelComboBox")->itemText(1), "CH1: ");

    // The channel box follows the selected channel.
    channel->setKavrioProperty("offset-x", "2");
    channel->setKavrioProperty("color", "red");
    choose(part<QComboBox>(scope, "channelComboBox"), 1);
    EXPECT_EQ(signalBox->currentText(), "None");
    EXPECT_FALSE(part<QCheckBox>(scope, "visibleCheckBox")->isChecked());
    EXPECT_EQ(part<QLineEdit>(scope, "offsetXLineEdit")->text(), "2");
    EXPECT_EQ(part<QComboBox>(scope, "penColorComboBox")->currentText(), "red");
    // ... and writes back into it.
    part<QCheckBox>(scope, "visibleCheckBox")->click();
    finishEditing(part<QLineEdit>(scope, "unitPerDivYLineEdit"), "0.5");
    EXPECT_EQ(channel->getKavrioProperty("visible"), "yes");
    EXPECT_EQ(channel->getKavrioProperty("unit-per-division-y"), 0.5);

    // An unknown channel: warning, then a refresh.
    messages.clear();
    reply(assignmentReply(9, 3));
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList{"Channel ID not found. Refresh command send"});
    ASSERT_EQ(target.commands.size(), 1);
    EXPECT_EQ(target.commands[0], refreshBytes);
}

// Sample blocks: index 0 starts a curve, later indices extend it; the
// single-shot end stops Run only in single mode.
TEST_F(Oscilloscope, SampleReplies)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    State state;
    state.count = 2;
    reply(stateReply(state));
    reply(signalInfoReply(5, "wave"));
    reply(assignmentReply(0, 5));
    const xyGraphChannel& curve = scope->getChannels()[0]->plotChannel;

    reply(samplesReply(0, 5, 0, {1.0f, 2.0f, 3.0f}));
    reply(samplesReply(0, 5, 3, {4.0f}));
    ASSERT_EQ(curve.points.size(), 4u);
    EXPECT_EQ(curve.points[3], QPointF(3, 4));
    reply(samplesReply(0, 5, 3, {5.0f}));
    EXPECT_EQ(curve.points.size(), 5u);
    reply(samplesReply(0, 5, 0, {}));
    EXPECT_TRUE(curve.points.empty());

    // Near 2^32 the index wraps through signed 32 bits.
    reply(samplesReply(0, 5, 0xFFFFFFF0u, {1.0f, 2.0f}));
    ASSERT_EQ(curve.points.size(), 2u);
    EXPECT_EQ(curve.points[1].x(), -15.0);

    auto* run = part<QCheckBox>(scope, "runCheckBox");
    run->setChecked(true);
    reply(samplesReply(0, 5, 10, {1.0f}, 0x01));
    EXPECT_TRUE(run->isChecked());
    part<QCheckBox>(scope, "singleCheckBox")->setChecked(true);
    reply(samplesReply(0, 5, 11, {1.0f}, 0x01));
    EXPECT_FALSE(run->isChecked());
    EXPECT_EQ(curve.points.size(), 4u);
    EXPECT_TRUE(target.commands.isEmpty());
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty());

    // Unknown channel, or samples of another signal: warning, refresh, and
    // nothing added.
    reply(samplesReply(7, 5, 12, {1.0f}));
    reply(samplesReply(0, 6, 12, {1.0f}));
    EXPECT_EQ(messages.texts(QtWarningMsg),
              (QStringList{"Channel ID not found. Refresh command send",
                           "Channel ID / signal ID does not match. Refresh command send"}));
    EXPECT_EQ(target.commands, (QList<QByteArray>{refreshBytes, refreshBytes}));
    EXPECT_EQ(curve.points.size(), 4u);
}

// Replies that are unknown, echoed or broken: a warning, and nothing else
// changes; an empty value is ignored silently.
TEST_F(Oscilloscope, UnknownAndMalformedReplies)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    State state;
    state.count = 1;
    reply(stateReply(state));
    reply(signalInfoReply(5, "wave"));
    reply(assignmentReply(0, 5));
    messages.clear();

    QByteArray tooMany = samplesReply(0, 5, 0, {});
    tooMany[6] = char(49);
    QByteArray cutSamples = samplesReply(0, 5, 0, {1.0f, 2.0f, 3.0f}).left(14 + 11);
    QByteArray bigState = stateReply(state);
    put16(bigState, 24, 9);
    const struct
    {
        QByteArray message;
        const char* warning;
    } cases[] = {
        {hex("0011"), "Unknown message ID:0x1100"},
        {hex("021100000000"), "Unknown message ID:0x1102"},
        {hex("051101000300"), "Unknown message ID:0x1105"},
        {hex("0b1a"), "Unknown message ID:0x1a0b"},
        {hex("0411"), "Unknown message ID:0x1104"},
        {hex("01"), "PGuiItem_Oscilloscope_Widget: Reply of 1 byte has no message ID, ignored"},
        {bigState.left(25), "PGuiItem_Oscilloscope_Widget: Reply ID:0x1101 of 25 bytes is malformed, ignored"},
        {hex("0311") + QByteArray(15, '\0'),
         "PGuiItem_Oscilloscope_Widget: Reply ID:0x1103 of 17 bytes is malformed, ignored"},
        {hex("06110000ff"), "PGuiItem_Oscilloscope_Widget: Reply ID:0x1106 of 5 bytes is malformed, ignored"},
        {samplesReply(0, 5, 0, {}).left(13),
         "PGuiItem_Oscilloscope_Widget: Reply ID:0x1109 of 13 bytes is malformed, ignored"},
        {tooMany, "PGuiItem_Oscilloscope_Widget: Reply ID:0x1109 of 206 bytes is malformed, ignored"},
        {cutSamples, "PGuiItem_Oscilloscope_Widget: Reply ID:0x1109 of 25 bytes is malformed, ignored"},
    };
    const xyGraphChannel& curve = scope->getChannels()[0]->plotChannel;
    const float values[] = {7.0f};
    scope->getChannels()[0]->appendSamples(100, values, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toHex().toStdString());
        messages.clear();
        reply(c.message);
        EXPECT_EQ(messages.texts(QtWarningMsg), QStringList{c.warning});
        EXPECT_EQ(scope->getChannels().size(), 1);
        EXPECT_EQ(curve.points.size(), 1u);
        EXPECT_EQ(curve.signalId, 5);
        EXPECT_EQ(entries(part<QComboBox>(scope, "signalComboBox")), (QStringList{"None", "wave"}));
    }
    messages.clear();
    reply(QByteArray());
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(target.commands.isEmpty());

    // A name without its zero byte ends with the reply or at 256 bytes;
    // bytes that are no UTF-8 still make a name.
    reply(signalInfoReply(8, QByteArray(300, 'a')));
    QByteArray shortName = signalInfoReply(9, "abc").left(20);
    reply(shortName);
    reply(signalInfoReply(10, "\xff\xfe(u)"));
    auto* signalBox = part<QComboBox>(scope, "signalComboBox");
    EXPECT_EQ(signalBox->itemText(signalBox->findData(8)), QString(256, 'a'));
    EXPECT_EQ(signalBox->itemText(signalBox->findData(9)), "ab");
    EXPECT_TRUE(signalBox->itemText(signalBox->findData(10)).endsWith("(u)"));
}

// A target asking for 65,535 channels gets 255, one warning and one rebuild
// of each combo box per reply.
TEST_F(Oscilloscope, ChannelCountIsCapped)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    auto* channelBox = part<QComboBox>(scope, "channelComboBox");
    // Rebuilt once, the box takes each channel once; a rebuild per new
    // channel would insert 255 * 256 / 2 rows.
    QSignalSpy inserted(channelBox->model(), &QAbstractItemModel::rowsInserted);
    State state;
    state.count = 65535;
    reply(stateReply(state));
    EXPECT_EQ(scope->getChannels().size(), 255);
    EXPECT_EQ(channelBox->count(), 255);
    EXPECT_EQ(channelBox->itemText(254), "CH254");
    EXPECT_EQ(inserted.count(), 255);
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList{"PGuiItem_Oscilloscope_Widget: The target reports 65535 channels, only 255 are shown"});
    reply(stateReply(state));
    EXPECT_EQ(scope->getChannels().size(), 255);
    EXPECT_EQ(inserted.count(), 510);
    // The item goes with its 255 channels (checked under ASan).
    scope->getPlugin()->deleteWidget(scope);
    items.removeOne(scope);
}

// Target values the canvas cannot draw with are kept, and it draws no grid
// and no traces; the next sane state draws again. The depth is unsigned.
TEST_F(Oscilloscope, UnusableTargetValues)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    showInWindow({scope});
    window->resize(900, 500);
    xyGraph* canvas = scope->getCanvas();
    State state;
    state.count = 1;
    reply(stateReply(state));
    QApplication::processEvents();
    ASSERT_TRUE(canvas->view.isUsable());

    const struct
    {
        float period;
        quint16 interval;
    } unusable[] = {{0.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, {0.001f, 0},
                    {std::numeric_limits<float>::infinity(), 1}};
    for (const auto& c : unusable) {
        SCOPED_TRACE(c.period);
        state.period = c.period;
        state.interval = c.interval;
        reply(stateReply(state));
        reply(samplesReply(0, 255, 0, {1.0f, 2.0f}));
        EXPECT_FALSE(canvas->view.isUsable());
        EXPECT_TRUE(canvas->view.gridPath.isEmpty());
        // The canvas's tick (every 100 ms) has its turns.
        ASSERT_TRUE(runTimerTurns(100, 2));
        EXPECT_FALSE(scope->grab().isNull());
        EXPECT_TRUE(scope->getChannels()[0]->plotChannel.getPath().isEmpty());

        state.period = 0.001f;
        state.interval = 1;
        reply(stateReply(state));
        EXPECT_TRUE(waitFor([&] { return canvas->view.isUsable() && !canvas->view.gridPath.isEmpty(); }));
    }

    const struct
    {
        quint32 depth;
        int kept;
    } depths[] = {{0, 0}, {1000, 1000}, {0xFFFFFFFFu, 16777216}, {0x80000000u, 16777216}};
    for (const auto& c : depths) {
        state.depth = c.depth;
        reply(stateReply(state));
        EXPECT_EQ(canvas->bufferDepth, c.kept) << c.depth;
        EXPECT_EQ(part<QLineEdit>(scope, "bufferDepthLineEdit")->text(), QString::number(c.kept));
    }
}

// The settings rule: text that is no number is replaced by the value in
// effect; a real change sends one control command.
TEST_F(Oscilloscope, EditingFinished)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    const struct
    {
        const char* edit;
        const char* text;
        const char* shown;
        bool sent;
    } cases[] = {
        {"bufferDepthLineEdit", "abc", "512", false},
        {"bufferDepthLineEdit", "-5", "512", false},
        {"bufferDepthLineEdit", "70000", "70000", true},
        {"bufferDepthLineEdit", "99999999", "16777216", true},
        {"levelLineEdit", "x", "0", false},
        {"levelLineEdit", "nan", "0", false},
        {"levelLineEdit", "-2.5", "-2.5", true},
        {"samplingIntervalLineEdit", "70000", "1", false},
        {"samplingIntervalLineEdit", "-1", "1", false},
        {"samplingIntervalLineEdit", "", "1", false},
        {"samplingIntervalLineEdit", "65535", "65535", true},
    };
    // The unset trigger boxes show no entry, so an edit elsewhere takes no
    // setting from them; the level the field shows already is no change.
    finishEditing(part<QLineEdit>(scope, "levelLineEdit"), "0");
    EXPECT_TRUE(target.commands.isEmpty());
    EXPECT_EQ(scope->getTriggerMode(), -1);
    EXPECT_EQ(scope->getSlope(), -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.text);
        target.commands.clear();
        auto* edit = part<QLineEdit>(scope, c.edit);
        finishEditing(edit, c.text);
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(target.commands.size(), c.sent ? 1 : 0);
    }
    EXPECT_EQ(scope->getSamplingInterval(), 65535);
    EXPECT_EQ(scope->getCanvas()->samplePeriodFactor, 65535.0);
    EXPECT_EQ(scope->getTriggerLevel(), -2.5f);

    // Another Time/Div alone sends nothing.
    target.commands.clear();
    auto* timePerDiv = part<QComboBox>(scope, "timePerDivComboBox");
    choose(timePerDiv, 2);
    EXPECT_FLOAT_EQ(scope->getCanvas()->timePerDivision, 0.01f);
    choose(part<QComboBox>(scope, "slopeComboBox"), 1);
    ASSERT_EQ(target.commands.size(), 1);
    EXPECT_EQ(scope->getSlope(), 1);
}

TEST_F(Oscilloscope, Properties)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    auto* timePerDiv = part<QComboBox>(scope, "timePerDivComboBox");
    const struct
    {
        const char* value;
        float readBack;
        const char* entry;
    } cases[] = {{"0.3", 0.1f, "100ms/Div"}, {"2", 1.0f, "1s/Div"}, {"0.00002", 0.00001f, "10us/Div"}};
    for (const auto& c : cases) {
        EXPECT_EQ(scope->setKavrioProperty("time-per-division-x", c.value), c.readBack) << c.value;
        EXPECT_EQ(timePerDiv->currentText(), c.entry);
    }
    scope->setKavrioProperty("time-per-division-x", "-1");
    EXPECT_EQ(timePerDiv->currentText(), "Zoom All");
    // The whole buffer: 512 samples of 1 s over 10 divisions.
    EXPECT_FLOAT_EQ(scope->getCanvas()->timePerDivision, 51.2f);

    EXPECT_EQ(scope->setKavrioProperty("legend-pos", "middle"), "top");
    EXPECT_EQ(scope->setKavrioProperty("legend-pos", "left"), "left");
    EXPECT_EQ(scope->setKavrioProperty("unit-x", "ms"), "ms");
    EXPECT_EQ(part<QLabel>(scope, "offsetXLabel")->text(), "Offset X [ms]");
    EXPECT_EQ(scope->setKavrioProperty("division-x", "4"), 4);
    EXPECT_EQ(scope->setKavrioProperty("offset-y", "2.5"), 2.5);
}

// Children: oscilloscope channels only; removing one renumbers the others
// and rebuilds the combo boxes.
TEST_F(Oscilloscope, Children)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    Plugin_GuiItem_Widget* label = create("label");
    messages.clear();
    EXPECT_FALSE(label->setTreeItemParent(scope, -1));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, "Can't add 'label' to 'oscilloscope'"))
        << messages.texts().join('\n').toStdString();
    EXPECT_EQ(scope->getTreeItemChildCount(), 0);

    State state;
    state.count = 3;
    reply(stateReply(state));
    PGuiItem_OscilloscopeChannel_Widget* first = scope->getChannels()[0];
    PGuiItem_OscilloscopeChannel_Widget* last = scope->getChannels()[2];
    first->getPlugin()->deleteWidget(first);
    ASSERT_EQ(scope->getChannels().size(), 2);
    EXPECT_EQ(last->plotChannel.id, 1);
    EXPECT_EQ(entries(part<QComboBox>(scope, "channelComboBox")), (QStringList{"CH0", "CH1"}));
    EXPECT_EQ(scope->getCanvas()->channels.size(), 2);

    // A press on a legend box selects that channel in the channel box.
    showInWindow({scope});
    window->resize(900, 500);
    last->setKavrioProperty("visible", "yes");
    QTest::qWait(50);
    scope->grab();
    const QPoint legend = scope->getCanvas()->mapTo(scope, last->plotChannel.legendRect.center());
    EXPECT_EQ(scope->childWidgetAt(legend), last);
    EXPECT_EQ(scope->childWidgetAt(QPoint(1, 1)), scope);
    scope->onChannelSelected(1);
    EXPECT_EQ(part<QComboBox>(scope, "channelComboBox")->currentText(), "CH1");
}

// A scope moved or replaced by its own kind is a new item with new channel
// items that takes the old one's face state (through a drag's JSON): its
// channel lists go on naming the channels' signals, without a new
// assignment from the target, and the channel box shows the same channel.
TEST_F(Oscilloscope, FaceStateKeepsTheChannelNames)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    State state;
    state.count = 3;
    reply(stateReply(state));
    reply(signalInfoReply(3, "alpha"));
    reply(signalInfoReply(4, "beta"));
    reply(assignmentReply(0, 3));
    reply(assignmentReply(1, 4));
    choose(part<QComboBox>(scope, "channelComboBox"), 1);
    const QStringList named{"CH0: alpha", "CH1: beta", "CH2"};
    ASSERT_EQ(entries(part<QComboBox>(scope, "channelComboBox")).mid(0, 2), named.mid(0, 2));

    PGuiItem_Oscilloscope_Widget* moved = newScope();
    for (int index = 0; index < 3; ++index) {
        Plugin_GuiItem_Widget* channel = create("oscilloscopeChannel");
        ASSERT_TRUE(channel->setTreeItemParent(moved, -1));
        items.removeOne(channel);
    }
    moved->takeFaceState(QJsonObject::fromVariantMap(scope->faceState()).toVariantMap());
    EXPECT_EQ(entries(part<QComboBox>(moved, "channelComboBox")), named);
    EXPECT_EQ(entries(part<QComboBox>(moved, "triggerChannelComboBox")), named);
    EXPECT_EQ(part<QComboBox>(moved, "channelComboBox")->currentText(), "CH1: beta");
    EXPECT_EQ(part<QComboBox>(moved, "signalComboBox")->currentText(), "beta");

    // Renumbered after the first leaves, the others keep their names.
    PGuiItem_OscilloscopeChannel_Widget* first = moved->getChannels()[0];
    first->getPlugin()->deleteWidget(first);
    EXPECT_EQ(entries(part<QComboBox>(moved, "channelComboBox")), (QStringList{"CH0: beta", "CH1"}));
}

// A moved scope shows the settings it carries: every box, field and check
// box of its Control and Trigger boxes shows what the original's showed,
// before any state came from the target (no Trigger mode, no Slope) and
// after one set others.
TEST_F(Oscilloscope, MovedScopeShowsTheSettingsItCarries)
{
    const auto faces = [](PGuiItem_Oscilloscope_Widget* scope) {
        QStringList shown;
        QList<QWidget*> settings = part<QWidget>(scope, "controlBox")->findChildren<QWidget*>();
        settings += part<QWidget>(scope, "triggerBox")->findChildren<QWidget*>();
        for (QWidget* widget : settings) {
            if (auto* box = qobject_cast<QComboBox*>(widget))
                shown << widget->objectName() + "=" + box->currentText();
            else if (auto* field = qobject_cast<QLineEdit*>(widget))
                shown << widget->objectName() + "=" + field->text();
            else if (auto* check = qobject_cast<QCheckBox*>(widget))
                shown << widget->objectName() + "=" + (check->isChecked() ? "on" : "off");
        }
        return shown;
    };
    for (const bool stated : {false, true}) {
        SCOPED_TRACE(stated ? "after a state" : "before any state");
        PGuiItem_Oscilloscope_Widget* scope = newScope();
        if (stated) {
            State state;
            state.count = 2;
            state.flags = 0x14;
            reply(stateReply(state));
        }
        const QStringList before = faces(scope);
        ASSERT_TRUE(before.contains(stated ? "triggerModeComboBox=Automatic" : "triggerModeComboBox="))
            << before.join(", ").toStdString();
        ASSERT_TRUE(before.contains(stated ? "slopeComboBox=Rising edge" : "slopeComboBox="));

        PGuiItem_Oscilloscope_Widget* moved = newScope();
        for (int index = 0; index < scope->getChannels().size(); ++index) {
            Plugin_GuiItem_Widget* channel = create("oscilloscopeChannel");
            ASSERT_TRUE(channel->setTreeItemParent(moved, -1));
            items.removeOne(channel);
        }
        moved->takeFaceState(QJsonObject::fromVariantMap(scope->faceState()).toVariantMap());
        EXPECT_EQ(faces(moved).join(", ").toStdString(), before.join(", ").toStdString());
    }
}

// The trigger boxes show what the next control command carries: nothing
// while a setting is unset (sent as 3 and 0xFFFF), and after Refresh State
// the reset settings, which the next Run sends; the reset sends none.
TEST_F(Oscilloscope, TriggerBoxesShowWhatTheNextCommandCarries)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    auto* mode = part<QComboBox>(scope, "triggerModeComboBox");
    auto* slope = part<QComboBox>(scope, "slopeComboBox");
    auto* run = part<QCheckBox>(scope, "runCheckBox");
    EXPECT_EQ(mode->currentIndex(), -1);
    EXPECT_EQ(slope->currentIndex(), -1);
    EXPECT_EQ(entries(mode), (QStringList{"Normal", "Automatic"}));
    EXPECT_EQ(entries(slope), (QStringList{"Falling edge", "Rising edge"}));
    run->click();
    ASSERT_EQ(target.commands.size(), 1);
    EXPECT_EQ(target.commands[0], hex("00110000000000020000" "3d00" "0100" "ffff"));
    run->click();
    target.commands.clear();

    State state;
    state.level = 1.5f;
    state.depth = 1000;
    state.flags = 0x14;
    state.interval = 10;
    state.trigger = 1;
    state.count = 2;
    reply(stateReply(state));
    EXPECT_EQ(mode->currentText(), "Automatic");
    EXPECT_EQ(slope->currentText(), "Rising edge");

    part<QPushButton>(scope, "refreshStateButton")->click();
    ASSERT_EQ(target.commands, QList<QByteArray>{refreshBytes});
    EXPECT_EQ(mode->currentText(), "Normal");
    EXPECT_EQ(slope->currentText(), "Falling edge");
    EXPECT_EQ(part<QLineEdit>(scope, "levelLineEdit")->text(), "0");
    EXPECT_EQ(part<QLineEdit>(scope, "samplingIntervalLineEdit")->text(), "1");
    EXPECT_EQ(scope->getTriggerMode(), 0);
    EXPECT_EQ(scope->getSlope(), 0);
    EXPECT_EQ(scope->getTriggerLevel(), 0.0f);
    EXPECT_EQ(scope->getSamplingInterval(), 1);
    run->click();
    ASSERT_EQ(target.commands.size(), 2);
    // Level 0, depth 1000, Run with mode and slope 0, interval 1, channel 1.
    EXPECT_EQ(target.commands[1], hex("0011" "00000000" "e8030000" "0100" "0100" "0100"));

    // Moved, the boxes show the reset settings too.
    PGuiItem_Oscilloscope_Widget* moved = newScope();
    moved->takeFaceState(QJsonObject::fromVariantMap(scope->faceState()).toVariantMap());
    EXPECT_EQ(part<QComboBox>(moved, "triggerModeComboBox")->currentText(), "Normal");
    EXPECT_EQ(part<QComboBox>(moved, "slopeComboBox")->currentText(), "Falling edge");
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

// The scale text and the cursor's time stand apart at any width of the
// panel, also where the row gives each no more than it asks for: never
// "X: 1 s/Div0 s".
TEST_F(Oscilloscope, ScaleAndCursorTextsStandApart)
{
    PGuiItem_Oscilloscope_Widget* scope = newScope();
    auto* scale = part<QLabel>(scope, "scaleLabel");
    auto* cursor = part<QLabel>(scope, "cursorLabel");
    window = std::make_unique<QWidget>();
    auto* panel = new QScrollArea(window.get());
    panel->setWidgetResizable(true);
    auto* contents = new QWidget;
    (new QVBoxLayout(contents))->addWidget(scope);
    panel->setWidget(contents);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const int blank = cursor->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    for (int width : {200, 500, 1200}) {
        SCOPED_TRACE(width);
        window->resize(width, 600);
        panel->resize(width, 600);
        scope->grab();
        QApplication::processEvents();
        ASSERT_EQ(scale->text(), "X: 1 s/Div");
        ASSERT_FALSE(cursor->text().isEmpty());
        const QRect scaleBox = scale->geometry();
        const QRect cursorBox = cursor->geometry();
        EXPECT_FALSE(scaleBox.intersects(cursorBox));
        EXPECT_GE(scaleBox.width(), scale->fontMetrics().horizontalAdvance(scale->text()));
        // Where the time's text begins, past the label's indent.
        const int timeLeft = cursorBox.left() + qMax(0, cursor->indent());
        EXPECT_GE(timeLeft - scaleBox.right(), 2 * blank) << timeLeft << " " << scaleBox.right();
    }
}
