// The data road end to end, headless, through the loopback plug-in: a
// project-shaped file with "signals" and "interface" loads; a signal written
// as a script would goes out in a tx frame, comes back into an rx message and
// reaches a recording owner of another signal. With a "protocolEngine" too,
// a value signal travels encoded by the test protocol and comes back decoded.
#include "ComInterface.h"
#include "DataItemPool.h"
#include "DataRoadFixtures.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "ProtocolEngine.h"
#include "Signal_PortOwnerDummy.h"
#include "TestProject.h"
#include "WaitLimits.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool waitFor(const std::function<bool()>& done)
{
    return waitUntil(done);
}

// Runs the event loop until the handler's send walk has passed the message
// `walks` more times (its next send time moved on, whether it sent or not),
// then once more, so that the answers to what those walks sent are read:
// whatever the message was going to send by then has come back.
bool waitForWalks(const DataMessage* message, int walks = 2)
{
    for (int walk = 0; walk < walks; ++walk) {
        const qint64 next = message->getNextSendTime();
        if (!waitUntil([&] { return message->getNextSendTime() != next; }))
            return false;
    }
    QCoreApplication::processEvents();
    return true;
}

// Writes a signal the way the script executor does.
class ScriptWriter
{
public:
    explicit ScriptWriter(DataItem* signal)
        : owner(QStringLiteral("script"))
    {
        connected = owner.connectOutput(signal);
    }
    ~ScriptWriter() { owner.disconnectOutput(nullptr); }
    void write(const QString& text) { owner.outPort()->setValue(text); }

    Signal_PortOwnerDummy owner;
    bool connected = false;
};

const QString signalsSection = QStringLiteral(R"(
  <signals>
    <var name="grp" type="group">
      <var name="speed" type="uint16"/>
      <var name="flags" type="uint8"/>
    </var>
    <var name="speedBack" type="uint16"/>
    <var name="flagsBack" type="uint8"/>
    <var name="trigger" type="uint8"/>
    <var name="triggerBack" type="uint8"/>
  </signals>)");

// The loopback port answers every frame under its identifier + 0x10.
const QString frameInterface = QStringLiteral(R"(
  <interface>
    <port plugin="PCom_Loopback::loopbackId" connect="true" reply-id-offset="16"/>
    <messages>
      <message id="0x100" dir="tx" interval="0.005" length="3">
        <field name="grp.speed" bit-pos="0"/>
        <field name="grp.flags" bit-pos="16"/>
      </message>
      <message id="0x110" dir="rx">
        <field name="speedBack" bit-pos="0"/>
        <field name="flagsBack" bit-pos="16"/>
      </message>
      <message id="0x200" dir="tx" interval="0.002" length="1" send-on-new-data="true">
        <field name="trigger" bit-pos="0"/>
      </message>
      <message id="0x210" dir="rx">
        <field name="triggerBack" bit-pos="0"/>
      </message>
    </messages>
  </interface>)");

// A project that goes, and the plug-ins with it, at the end of each test.
class DataRoadTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        project.reset();
        PluginManager::unloadAll();
    }

    std::unique_ptr<TestProject> project = std::make_unique<TestProject>();
};

class DataRoadFrames : public DataRoadTest, public ::testing::WithParamInterface<bool>
{
};

const QString streamPort = QStringLiteral(R"(<port plugin="PCom_Loopback::loopbackStream" connect="true"/>)");

// An "interface" section with the port element and two stream messages: the
// tx message sends the bytes of one char signal as they come, the rx message
// writes what the port reads into another.
QString streamInterface(const QString& port, const QString& txId, const QString& rxId, const QString& txSignal,
                        const QString& rxSignal)
{
    return QStringLiteral(R"(
  <interface>
    %1
    <messages>
      <message id="%2" dir="tx" interval="0.002" stream="true" send-on-new-data="true">
        <field name="%4" buffer="256"/>
      </message>
      <message id="%3" dir="rx" stream="true">
        <field name="%5"/>
      </message>
    </messages>
  </interface>)")
        .arg(port, txId, rxId, txSignal, rxSignal);
}

// Signals before or after the interface: the fields find their signals
// either way (by name when a field is read, by the signal's map when a
// signal is read).
TEST_P(DataRoadFrames, SignalGoesOutAndComesBackThroughTheLoopback)
{
    const bool signalsFirst = GetParam();
    LogCapture log;
    MessageCapture messages;
    ASSERT_TRUE(project->load(QStringLiteral("<root>%1%2</root>")
                                  .arg(signalsFirst ? signalsSection : frameInterface,
                                       signalsFirst ? frameInterface : signalsSection)));
    DataMessageHandler* handler = project->handler();
    ASSERT_NE(handler, nullptr);
    Plugin_Com_Port* port = project->port();
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->opened());
    EXPECT_EQ(handler->getPort(), port);
    ASSERT_EQ(handler->getTreeItemChildCount(), 4);
    EXPECT_EQ(handler->getTxMessages().size(), 2);
    EXPECT_TRUE(handler->isSending());
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty()) << log.texts(QvLog_Interface::Type_error).join('\n').toStdString();
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts(QtCriticalMsg).join('\n').toStdString();

    // Every field is connected to its signal on the port of its direction.
    DataItem* speed = project->signal("grp.speed");
    DataItem* speedBack = project->signal("speedBack");
    ASSERT_TRUE(speed && speedBack);
    DataMessage_Field* txSpeed = handler->getMessageAt(0)->getFields().at(0);
    DataMessage_Field* rxSpeed = handler->getMessageAt(1)->getFields().at(0);
    EXPECT_EQ(txSpeed->getInputPort()->getSignal(), speed);
    EXPECT_EQ(rxSpeed->getOutputPort()->getSignal(), speedBack);

    RecordingOwner speedSeen("speed seen");
    RecordingOwner flagsSeen("flags seen");
    RecordingOwner triggerSeen("trigger seen");
    ASSERT_TRUE(speedSeen.attach(speedBack));
    ASSERT_TRUE(flagsSeen.attach(project->signal("flagsBack")));
    ASSERT_TRUE(triggerSeen.attach(project->signal("triggerBack")));

    ScriptWriter speedWriter(speed);
    ScriptWriter flagsWriter(project->signal("grp.flags"));
    ASSERT_TRUE(speedWriter.connected && flagsWriter.connected);
    speedWriter.write("0x1234");
    flagsWriter.write("0x5A");
    ASSERT_TRUE(waitFor([&] {
        return !speedSeen.values.isEmpty() && speedSeen.values.last() == 0x1234 && !flagsSeen.values.isEmpty() &&
               flagsSeen.values.last() == 0x5A;
    }));
    EXPECT_EQ(speedBack->currentValue.value() & 0xFFFF, 0x1234u);

    // Send-on-new-data: one frame per write, nothing in between.
    DataMessage* trigger = handler->getMessageAt(2);
    ASSERT_EQ(trigger->getId(), 0x200u);
    ScriptWriter triggerWriter(project->signal("trigger"));
    ASSERT_TRUE(waitForWalks(trigger));
    EXPECT_TRUE(triggerSeen.values.isEmpty());
    triggerWriter.write("7");
    ASSERT_TRUE(waitFor([&] { return !triggerSeen.values.isEmpty(); }));
    ASSERT_TRUE(waitForWalks(trigger));
    EXPECT_EQ(triggerSeen.values, QVector<quint64>{7});
    triggerWriter.write("9");
    ASSERT_TRUE(waitFor([&] { return triggerSeen.values.size() == 2; }));
    EXPECT_EQ(triggerSeen.values, (QVector<quint64>{7, 9}));

    // A frame under an identifier no rx message has is dropped silently;
    // the answers to later frames, behind it in the port, still come.
    log.clear();
    messages.clear();
    const int speedFrames = speedSeen.values.size();
    port->writeRawData("\x01\x02", 2, 0x7F0);
    EXPECT_TRUE(waitFor([&] { return speedSeen.values.size() > speedFrames; }));
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
    EXPECT_TRUE(messages.messages.isEmpty());

    // A closed port gets nothing and nothing comes back (closing drops what
    // waited in it); opened again, the road works on.
    port->setKavrioProperty("connect", false);
    speedSeen.values.clear();
    triggerWriter.write("11");
    ASSERT_TRUE(waitForWalks(trigger));
    ASSERT_TRUE(waitForWalks(handler->getMessageAt(0)));
    EXPECT_TRUE(speedSeen.values.isEmpty());
    EXPECT_EQ(triggerSeen.values.size(), 2);
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
    port->setKavrioProperty("connect", true);
    triggerWriter.write("12");
    ASSERT_TRUE(waitFor([&] { return triggerSeen.values.size() == 3; }));
    EXPECT_EQ(triggerSeen.values.last(), 12u);
    EXPECT_TRUE(waitFor([&] { return !speedSeen.values.isEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(SectionOrder, DataRoadFrames, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SignalsFirst" : "InterfaceFirst";
                         });

using DataRoadStream = DataRoadTest;

TEST_F(DataRoadStream, BytesGoOutAndComeBackThroughAByteStreamPort)
{
    MessageCapture messages;
    const QString signalSection =
        QStringLiteral(R"(<signals><var name="txText" type="char"/><var name="rxText" type="char"/></signals>)");
    ASSERT_TRUE(project->load(QStringLiteral("<root>%1%2</root>")
                                  .arg(signalSection, streamInterface(streamPort, "1", "2", "txText", "rxText"))));
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
    DataMessageHandler* handler = project->handler();
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(project->port()->isIdBased());

    RecordingOwner textSeen("text seen");
    ASSERT_TRUE(textSeen.attach(project->signal("rxText")));
    ScriptWriter writer(project->signal("txText"));
    ASSERT_TRUE(writer.connected);
    writer.write("hello ");
    writer.write("world");
    ASSERT_TRUE(waitFor([&] { return textSeen.byteArrays.join() == "hello world"; }))
        << textSeen.byteArrays.join().toStdString();
    ASSERT_TRUE(waitForWalks(handler->getMessageAt(0)));
    EXPECT_EQ(textSeen.byteArrays.join(), "hello world");
}

// --- Through the protocol engine ------------------------------------------------------------

const QString protocolEngineSection = QStringLiteral(R"(
  <protocolEngine>
    <protocol plugin="PProtocol_Test::test"/>
  </protocolEngine>)");

struct ProtocolRoadCase
{
    const char* label;
    // The port element; the tx message carries "txStream" under the first
    // identifier, the rx message takes "rxStream" under the second.
    QString port;
    QString txId;
    QString rxId;
    bool idBased;
};

void PrintTo(const ProtocolRoadCase& c, std::ostream* os)
{
    *os << c.label;
}

class ProtocolRoad : public DataRoadTest, public ::testing::WithParamInterface<ProtocolRoadCase>
{
};

// signal -> encoder -> txStream -> tx message -> port -> loopback -> rx
// message -> rxStream -> decoder -> signal. Each line crosses the wire once:
// the decoded value is not encoded again, and the encoder output is not read
// back by the decoder.
TEST_P(ProtocolRoad, ValueGoesOutEncodedAndComesBackDecoded)
{
    LogCapture log;
    MessageCapture messages;
    const ProtocolRoadCase& c = GetParam();
    const QString section = streamInterface(c.port, c.txId, c.rxId, "txStream", "rxStream");
    ASSERT_TRUE(project->load(QStringLiteral("<project>%1%2%3</project>")
                                  .arg(QString::fromLatin1(testProtocolSignals), section, protocolEngineSection)));
    ASSERT_NE(project->core(), nullptr);
    ASSERT_NE(project->handler(), nullptr);
    ASSERT_NE(project->port(), nullptr);
    EXPECT_EQ(project->port()->isIdBased(), c.idBased);
    EXPECT_TRUE(project->engine()->checkConnection());
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty()) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts().join('\n').toStdString();

    // The value's writer hears only what comes back through the decoder.
    RecordingOwner value("value");
    RecordingOwner wire("wire");
    RecordingOwner other("other");
    ASSERT_TRUE(value.attach(project->signal("x")));
    ASSERT_TRUE(wire.attach(project->signal("rxStream")));
    ASSERT_TRUE(other.attach(project->signal("rxOther")));

    value.write(42);
    ASSERT_TRUE(waitFor([&] { return !value.values.isEmpty(); }));
    EXPECT_EQ(value.values, QVector<quint64>{42});
    EXPECT_EQ(wire.byteArrays.join(), "x=42\n");

    // Several lines at once: longer than one frame of an identified port,
    // so lines arrive split across frames.
    value.write(7);
    value.write(65535);
    value.write(1000);
    ASSERT_TRUE(waitFor([&] { return value.values.size() >= 4; })) << wire.byteArrays.join().toStdString();
    // A get request travels the same way; its answer line is not a value
    // line and goes to the decoder's default output.
    ASSERT_TRUE(project->signal("x")->sendGetRequest());
    ASSERT_TRUE(waitFor([&] { return !other.byteArrays.isEmpty(); }));
    ASSERT_TRUE(waitForWalks(project->handler()->getMessageAt(0)));
    EXPECT_EQ(value.values, (QVector<quint64>{42, 7, 65535, 1000}));
    EXPECT_EQ(project->signal("x")->currentValue.value(), 1000u);
    EXPECT_EQ(wire.byteArrays.join(), "x=42\nx=7\nx=65535\nx=1000\nx?\n");
    if (c.idBased) {
        for (const QByteArray& frame : qAsConst(wire.byteArrays))
            EXPECT_LE(frame.size(), project->port()->maxWriteSize);
    }
    EXPECT_EQ(other.byteArrays.join(), "x?\n");
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty()) << log.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    DataRoad, ProtocolRoad,
    ::testing::Values(ProtocolRoadCase{"ByteStream", streamPort, "1", "2", false},
                      // The loopback answers under the identifier + 0x10.
                      ProtocolRoadCase{"IdentifiedFrames",
                                       R"(<port plugin="PCom_Loopback::loopbackId" connect="true" reply-id-offset="16"/>)",
                                       "0x100", "0x110", true}),
    [](const ::testing::TestParamInfo<ProtocolRoadCase>& info) { return std::string(info.param.label); });

} // namespace
