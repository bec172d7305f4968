// The oscilloscope item of the real widget plug-in in a loaded project,
// talking to a simulated target through the interface: the item's commands
// leave in one char signal as identified frames of the loopback port, come
// back under their identifier + 0x10 into the target's command signal; the
// target's replies take the same road back into the item's reply signal.
// Every message is one frame (the port's frames are uncapped, and the
// transmit fields buffer each value as one packet), as a target's transport
// keeps them.
//
// The plug-in is a loaded module here: the test reaches the item and its
// channels through static casts and the classes' inline members only.
#include "ScriptProject.h"

#include "OscilloscopeTarget.h"
#include "PGuiItem_OscilloscopeChannel_Widget.h"
#include "PGuiItem_Oscilloscope_Widget.h"
#include "SignalFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <ostream>

namespace {

const QByteArray oscilloscopeProject = R"(
  <signals>
    <var name="scopeCommand" type="char"/>
    <var name="scopeReply" type="char"/>
    <var name="targetCommand" type="char"/>
    <var name="targetReply" type="char"/>
  </signals>
  <layout>
    <oscilloscope id="scope" data-out="scopeCommand" data-in="scopeReply"/>
  </layout>
  <interface>
    <port plugin="PCom_Loopback::loopbackId" connect="true" reply-id-offset="16" max-frame-size="0"/>
    <messages>
      <message id="0x300" dir="tx" interval="0.002" stream="true" send-on-new-data="true">
        <field name="scopeCommand" buffer="64" buffer-as-pakcet="true"/>
      </message>
      <message id="0x310" dir="rx" stream="true">
        <field name="targetCommand"/>
      </message>
      <message id="0x320" dir="tx" interval="0.002" stream="true" send-on-new-data="true">
        <field name="targetReply" buffer="1024" buffer-as-pakcet="true"/>
      </message>
      <message id="0x330" dir="rx" stream="true">
        <field name="scopeReply"/>
      </message>
    </messages>
  </interface>
  <config/>)";

constexpr quint16 speedId = 3;
constexpr quint16 voltageId = 7;
constexpr quint16 currentId = 12;

class OscilloscopeProject : public ScriptProject
{
public:
    void SetUp() override
    {
        ScriptProject::SetUp();
        target.addSignal(speedId, "speed (km/h)",
                         [](quint32 index) { return float(50.0 + 40.0 * std::sin(index * 0.0654)); });
        target.addSignal(voltageId, "voltage", [](quint32 index) { return float(index % 48) * 0.25f - 6.0f; });
        target.addSignal(currentId, "current", [](quint32 index) { return (index / 24) % 2 ? 1.5f : -0.5f; });
    }

    void TearDown() override
    {
        // The owners leave their signals before the project goes.
        commandsIn.whenReceived = nullptr;
        commandsIn.disconnectInput(nullptr);
        commandsIn.disconnectOutput(nullptr);
        repliesOut.disconnectInput(nullptr);
        repliesOut.disconnectOutput(nullptr);
        repliesSeen.disconnectInput(nullptr);
        repliesSeen.disconnectOutput(nullptr);
        commandsOut.disconnectInput(nullptr);
        commandsOut.disconnectOutput(nullptr);
        ScriptProject::TearDown();
    }

    // Opens the project shown and attaches the target to its side of the
    // interface: every command it hears is answered at once.
    void load()
    {
        ASSERT_TRUE(openShown(oscilloscopeProject)) << messages.texts().join('\n').toStdString();
        ASSERT_NE(item("scope"), nullptr);
        ASSERT_TRUE(commandsIn.attach(signal("targetCommand")));
        ASSERT_TRUE(repliesOut.attach(signal("targetReply")));
        ASSERT_TRUE(repliesSeen.attach(signal("scopeReply")));
        ASSERT_TRUE(commandsOut.attach(signal("scopeCommand")));
        commandsIn.whenReceived = [this] {
            for (const QByteArray& reply : target.answer(commandsIn.byteArrays.last()))
                repliesOut.write(reply);
        };
    }

    PGuiItem_Oscilloscope_Widget* scope() const { return static_cast<PGuiItem_Oscilloscope_Widget*>(item("scope")); }

    PGuiItem_OscilloscopeChannel_Widget* channel(int index) const
    {
        const QList<PGuiItem_OscilloscopeChannel_Widget*>& channels = scope()->getChannels();
        return index < channels.size() ? channels[index] : nullptr;
    }

    template <typename Widget>
    Widget* widget(const char* name) const
    {
        return widgetOf<Widget>("scope", name);
    }

    QStringList comboTexts(const char* name) const
    {
        QStringList texts;
        auto* box = widget<QComboBox>(name);
        for (int i = 0; box && i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    // Chooses an entry as a user does: the item hears "activated".
    bool choose(const char* boxName, const QString& text)
    {
        auto* box = widget<QComboBox>(boxName);
        const int index = box ? box->findText(text) : -1;
        if (index < 0)
            return false;
        box->setCurrentIndex(index);
        emit box->activated(index);
        return true;
    }

    void click(const char* name)
    {
        QWidget* button = widget<QWidget>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    }

    bool waitForReplies(int count)
    {
        return QTest::qWaitFor([&] { return repliesSeen.byteArrays.size() >= count; }, waitLimitMs);
    }

    // Every command the item has sent so far has reached the target: a
    // marker sent after them on the same road has come in. The marker is no
    // command (the target answers nothing) and is taken out again.
    void commandsDelivered()
    {
        const QByteArray marker = QByteArray::fromHex("eeee");
        commandsOut.write(marker);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !target.commands.isEmpty() && target.commands.last() == marker; },
                                    waitLimitMs));
        target.commands.removeLast();
    }

    // Refresh State, then every reply of the target handled.
    void refresh()
    {
        const int before = repliesSeen.byteArrays.size();
        click("refreshStateButton");
        ASSERT_TRUE(waitForReplies(before + 1 + 3 + target.channelCount)) << repliesSeen.byteArrays.size();
        QCoreApplication::processEvents();
    }

    // Chooses the signal for a channel in the channel box and waits for the
    // target's confirmation.
    void assign(int channelIndex, const QString& signalName)
    {
        auto* channels = widget<QComboBox>("channelComboBox");
        ASSERT_NE(channels, nullptr);
        const int index = channels->findData(channelIndex);
        ASSERT_GE(index, 0) << channelIndex;
        channels->setCurrentIndex(index);
        emit channels->activated(index);
        const int before = repliesSeen.byteArrays.size();
        ASSERT_TRUE(choose("signalComboBox", signalName)) << signalName.toStdString();
        ASSERT_TRUE(waitForReplies(before + 1));
        QCoreApplication::processEvents();
    }

    // One acquisition of the target sent and plotted.
    void acquire()
    {
        const int before = repliesSeen.byteArrays.size();
        const QList<QByteArray> blocks = target.acquire();
        ASSERT_FALSE(blocks.isEmpty());
        for (const QByteArray& block : blocks)
            repliesOut.write(block);
        ASSERT_TRUE(waitForReplies(before + blocks.size())) << repliesSeen.byteArrays.size();
        QCoreApplication::processEvents();
    }

    // The channel's curve holds exactly the target's last acquisition of it.
    void expectPlotted(int channelIndex)
    {
        PGuiItem_OscilloscopeChannel_Widget* found = channel(channelIndex);
        ASSERT_NE(found, nullptr);
        const QVector<float> sent = target.lastAcquisition.value(quint16(channelIndex));
        const xyGraphPoints& points = found->plotChannel.points;
        ASSERT_EQ(points.size(), size_t(sent.size())) << "channel " << channelIndex;
        for (int i = 0; i < sent.size(); ++i) {
            ASSERT_EQ(points[size_t(i)].x(), double(i)) << "channel " << channelIndex << " point " << i;
            ASSERT_EQ(points[size_t(i)].y(), double(sent[i])) << "channel " << channelIndex << " point " << i;
        }
    }

    void saveGrab(const QString& name)
    {
        if (!qEnvironmentVariableIsSet("KAVRIO_GRAB_DIR"))
            return;
        window.resize(1280, 800);
        QCoreApplication::processEvents();
        QTest::qWait(150);  // the canvas repaints on its tick
        window.grab().save(QDir(qEnvironmentVariable("KAVRIO_GRAB_DIR")).filePath(name));
    }

    // The item's warnings; the offscreen platform's own notice is no fault.
    QString warnings() const
    {
        QStringList texts = messages.texts(QtWarningMsg);
        texts.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        return texts.join('\n');
    }

    OscilloscopeTarget target;
    RecordingOwner commandsIn{QStringLiteral("target commands")};
    RecordingOwner repliesOut{QStringLiteral("target replies")};
    RecordingOwner repliesSeen{QStringLiteral("replies seen")};
    RecordingOwner commandsOut{QStringLiteral("marker")};
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// Refresh State asks the target once; its state reply makes the channels
// and sets the controls, its signal infos fill the signal list, and its
// assignment replies (no signal yet) name the channel entries.
TEST_F(OscilloscopeProject, RefreshStateFillsChannelsAndSignals)
{
    Watchdog watchdog("oscilloscope refresh");
    load();
    target.depth = 240;
    target.level = 0.5f;
    target.interval = 3;
    target.triggerChannel = 1;
    refresh();
    commandsDelivered();

    ASSERT_EQ(target.commands.size(), 1);
    EXPECT_EQ(target.commands.first(), hex("021100000000"));
    ASSERT_EQ(scope()->getChannels().size(), 2);
    EXPECT_EQ(channel(0)->getKavrioProperty("visible").toString(), "no");
    EXPECT_EQ(channel(1)->getKavrioProperty("visible").toString(), "no");
    EXPECT_EQ(comboTexts("channelComboBox"), QStringList({"CH0: ", "CH1: "}));
    EXPECT_EQ(comboTexts("triggerChannelComboBox"), QStringList({"CH0: ", "CH1: "}));
    EXPECT_EQ(comboTexts("signalComboBox"), QStringList({"None", "speed (km/h)", "voltage", "current"}));
    EXPECT_EQ(widget<QLineEdit>("bufferDepthLineEdit")->text(), "240");
    EXPECT_EQ(widget<QLineEdit>("levelLineEdit")->text(), "0.5");
    EXPECT_EQ(widget<QLineEdit>("samplingIntervalLineEdit")->text(), "3");
    EXPECT_EQ(widget<QLineEdit>("samplingPeriodLineEdit")->text(), "0.001");
    EXPECT_EQ(widget<QComboBox>("triggerModeComboBox")->currentText(), "Automatic");
    EXPECT_EQ(widget<QComboBox>("slopeComboBox")->currentText(), "Rising edge");
    EXPECT_EQ(widget<QComboBox>("triggerChannelComboBox")->currentData().toInt(), 1);
    EXPECT_FALSE(widget<QCheckBox>("runCheckBox")->isChecked());
    EXPECT_TRUE(widget<QPushButton>("refreshStateButton")->isEnabled());
    // The state reply set the boxes without sending a command back.
    EXPECT_EQ(target.commands.size(), 1);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().toStdString();
}

// A signal chosen for a channel is sent as an assign command; the target's
// confirmation names the channel entries, and a unit in parentheses becomes
// the curve's unit.
TEST_F(OscilloscopeProject, ChosenSignalIsAssignedAndConfirmed)
{
    Watchdog watchdog("oscilloscope assignment");
    load();
    refresh();

    assign(1, QStringLiteral("voltage"));
    EXPECT_EQ(target.commands.last(), hex("051101000700"));
    EXPECT_EQ(target.assigned[1], voltageId);
    EXPECT_EQ(repliesSeen.byteArrays.last(), hex("06110100070000000000"));
    EXPECT_EQ(channel(1)->plotChannel.signalId, voltageId);
    EXPECT_EQ(channel(1)->plotChannel.name, "voltage");
    EXPECT_EQ(channel(1)->plotChannel.unitY, "");

    assign(0, QStringLiteral("speed (km/h)"));
    EXPECT_EQ(target.commands.last(), hex("051100000300"));
    EXPECT_EQ(target.assigned[0], speedId);
    EXPECT_EQ(channel(0)->plotChannel.unitY, "(km/h)");
    EXPECT_EQ(comboTexts("channelComboBox"), QStringList({"CH0: speed (km/h)", "CH1: voltage"}));
    EXPECT_EQ(comboTexts("triggerChannelComboBox"), QStringList({"CH0: speed (km/h)", "CH1: voltage"}));

    // Back to none: the target confirms 255 and the curve loses its name.
    assign(1, QStringLiteral("None"));
    EXPECT_EQ(target.commands.last(), hex("05110100ff00"));
    EXPECT_EQ(target.assigned[1], 0x00FF);
    EXPECT_EQ(channel(1)->plotChannel.name, "");
    EXPECT_TRUE(warnings().isEmpty()) << warnings().toStdString();
}

// Run sends the control command from the state the target reported; every
// acquisition then replaces the curves with exactly the samples the target
// sent, point for point.
TEST_F(OscilloscopeProject, RunPlotsExactlyTheTargetsSamples)
{
    Watchdog watchdog("oscilloscope run");
    load();
    target.depth = 250;  // five full blocks and one of 10
    refresh();
    assign(0, QStringLiteral("speed (km/h)"));
    assign(1, QStringLiteral("voltage"));
    channel(0)->setKavrioProperty("visible", "yes");
    channel(1)->setKavrioProperty("visible", "yes");

    click("runCheckBox");
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.running; }, waitLimitMs));
    // Level 0.5, depth 250, run + automatic + rising edge, interval 1,
    // trigger channel 0.
    EXPECT_EQ(target.commands.last(), hex("00110000003ffa000000150001000000"));
    EXPECT_FALSE(widget<QPushButton>("refreshStateButton")->isEnabled());

    acquire();
    expectPlotted(0);
    expectPlotted(1);
    acquire();
    expectPlotted(0);
    expectPlotted(1);
    EXPECT_EQ(target.acquisitions, 2);
    // For the picture: the whole buffer across the screen, each curve in a
    // colour of its own and scaled to its range.
    scope()->setKavrioProperty("time-per-division-x", -1);
    channel(0)->setKavrioProperty("offset-y", "50");
    channel(0)->setKavrioProperty("unit-per-division-y", "20");
    channel(1)->setKavrioProperty("color", "red");
    channel(1)->setKavrioProperty("unit-per-division-y", "2");
    saveGrab(QStringLiteral("oscilloscope-run.png"));

    click("runCheckBox");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !target.running; }, waitLimitMs));
    EXPECT_EQ(target.commands.last(), hex("00110000003ffa000000140001000000"));
    EXPECT_TRUE(widget<QPushButton>("refreshStateButton")->isEnabled());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().toStdString();
}

// A single shot: the last block's flag unchecks Run while Single is
// checked; the curve still gets that block, and no command follows.
TEST_F(OscilloscopeProject, SingleShotEndsWithRunUnchecked)
{
    Watchdog watchdog("oscilloscope single shot");
    load();
    target.depth = 96;
    refresh();
    assign(0, QStringLiteral("current"));
    channel(0)->setKavrioProperty("visible", "yes");

    click("singleCheckBox");
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.single; }, waitLimitMs));
    click("runCheckBox");
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.running; }, waitLimitMs));
    const int commandsBefore = target.commands.size();

    acquire();
    EXPECT_FALSE(target.running);
    EXPECT_FALSE(widget<QCheckBox>("runCheckBox")->isChecked());
    EXPECT_TRUE(widget<QCheckBox>("singleCheckBox")->isChecked());
    // The button keeps the state Run gave it.
    EXPECT_FALSE(widget<QPushButton>("refreshStateButton")->isEnabled());
    expectPlotted(0);
    commandsDelivered();
    EXPECT_EQ(target.commands.size(), commandsBefore);
    saveGrab(QStringLiteral("oscilloscope-single.png"));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().toStdString();
}
