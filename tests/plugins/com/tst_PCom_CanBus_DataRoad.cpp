// The CAN bus port on the data road: a project-shaped file whose interface
// holds a "canBus" port, its rx messages by identifier and its tx messages,
// with a bare QCanBusDevice as the peer on the same bus. On Qt's virtual bus:
// frames of every identifier range and length reach their signals, tx
// messages reach the peer under their identifiers (one too long for a frame
// does not), and 100,000 frames at full speed arrive complete and in order.
// On the test bus: an error frame amid data frames strands none behind it.
#include "CanBusPeer.h"
#include "ComFixture.h"
#include "QtPrinters.h"

#include "DataMessageHandler.h"
#include "PluginManager.h"
#include "Plugin_Com_Port.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <QCanBusDevice>
#include <QCoreApplication>
#include <QtEndian>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The rx identifiers: both ends of the standard range, the first extended
// one and the last.
const QList<quint32> rxIds{0x000u, 0x7FFu, 0x800u, 0x1FFFFFFFu};

QString rxSignalName(quint32 id)
{
    return QStringLiteral("rx%1").arg(id, 0, 16);
}

QString canProject(const QString& plugin, const QString& interfaceName, const QString& signalsXml,
                   const QString& messagesXml)
{
    return QStringLiteral(R"(<root>
  <signals>%4</signals>
  <interface>
    <port plugin="PCom_Basic::canBus" interface="%1" device="%2" baudrate="500000" connect="true"/>
    <messages>%3</messages>
  </interface></root>)")
        .arg(plugin, interfaceName, messagesXml, signalsXml);
}

// One stream rx message into a char signal per identifier, an rx message of
// eight one-byte fields, and three tx messages: a standard and an extended
// one, and one of 12 bytes that fits no classic frame.
QString roadProject()
{
    QString signalsXml;
    QString messages;
    for (quint32 id : rxIds) {
        signalsXml += QStringLiteral(R"(<var name="%1" type="char"/>)").arg(rxSignalName(id));
        messages += QStringLiteral(R"(
      <message id="0x%1" dir="rx" stream="true"><field name="%2"/></message>)")
                        .arg(id, 0, 16)
                        .arg(rxSignalName(id));
    }
    messages += QStringLiteral(R"(
      <message id="0x100" dir="rx">)");
    for (int byte = 0; byte < 8; ++byte) {
        signalsXml += QStringLiteral(R"(<var name="byte%1" type="uint8"/>)").arg(byte);
        messages += QStringLiteral(R"(<field name="byte%1" bit-pos="%2"/>)").arg(byte).arg(byte * 8);
    }
    messages += QStringLiteral(R"(</message>
      <message id="0x123" dir="tx" interval="0.001" send-on-new-data="true" length="2">
        <field name="txStandard" bit-pos="0"/></message>
      <message id="0x1abcdef" dir="tx" interval="0.001" send-on-new-data="true" length="1">
        <field name="txExtended" bit-pos="0"/></message>
      <message id="0x124" dir="tx" interval="0.001" send-on-new-data="true" length="12">
        <field name="txTooLong" bit-pos="0"/></message>)");
    signalsXml += QStringLiteral(
        R"(<var name="txStandard" type="uint16"/><var name="txExtended" type="uint8"/><var name="txTooLong" type="uint8"/>)");
    return canProject(QStringLiteral("virtualcan"), QStringLiteral("can0"), signalsXml, messages);
}

} // namespace

class CanBusDataRoad : public ::testing::Test
{
protected:
    void TearDown() override
    {
        project.reset();
        PluginManager::unloadAll();
    }

    // Loads the text and waits until the port's bus is connected.
    bool load(const QString& xml)
    {
        return project->load(xml) && project->port() && project->port()->opened() && project->handler()
               && CanBusPeer::waitUntilConnected(project->port());
    }

    LogCapture log;
    std::unique_ptr<TestProject> project = std::make_unique<TestProject>();
};

TEST_F(CanBusDataRoad, FramesReachTheirSignalsAndTxMessagesThePeer)
{
    CanBusPeer peer(QStringLiteral("virtualcan"), QStringLiteral("can0"));
    ASSERT_TRUE(peer.start());
    ASSERT_TRUE(load(roadProject()));
    EXPECT_TRUE(log.contains(QStringLiteral("Plugin: virtualcan, connected to can0")));
    ASSERT_TRUE(peer.join(project->port()));

    std::vector<std::unique_ptr<RecordingOwner>> rx;
    for (quint32 id : rxIds) {
        rx.push_back(std::make_unique<RecordingOwner>(rxSignalName(id)));
        ASSERT_TRUE(rx.back()->attach(project->signal(rxSignalName(id)))) << id;
    }
    std::vector<std::unique_ptr<RecordingOwner>> bytes;
    for (int byte = 0; byte < 8; ++byte) {
        bytes.push_back(std::make_unique<RecordingOwner>());
        ASSERT_TRUE(bytes.back()->attach(project->signal(QStringLiteral("byte%1").arg(byte))));
    }

    const QByteArray pattern("\x01\x82\x03\xF4\x05\x06\x77\xFF", 8);
    for (quint32 id : rxIds)
        for (int length = 0; length <= 8; ++length)
            ASSERT_TRUE(peer.write(QCanBusFrame(id, pattern.left(length))));
    ASSERT_TRUE(peer.write(QCanBusFrame(0x100u, pattern)));
    // The last frame written: the peer's frames keep their order.
    ASSERT_TRUE(ComFixture::waitFor([&] { return !bytes.back()->values.isEmpty(); }));
    for (size_t i = 0; i < rx.size(); ++i) {
        QList<QByteArray> expected;
        for (int length = 0; length <= 8; ++length)
            expected << pattern.left(length);
        EXPECT_EQ(rx[i]->byteArrays, expected) << rxIds.at(int(i));
    }
    for (int byte = 0; byte < 8; ++byte)
        EXPECT_EQ(bytes[size_t(byte)]->values, QVector<quint64>({quint8(pattern.at(byte))})) << byte;

    RecordingOwner standard, extended, tooLong;
    ASSERT_TRUE(standard.attach(project->signal(QStringLiteral("txStandard"))));
    ASSERT_TRUE(extended.attach(project->signal(QStringLiteral("txExtended"))));
    ASSERT_TRUE(tooLong.attach(project->signal(QStringLiteral("txTooLong"))));
    tooLong.write(7);
    standard.write(0x1234);
    extended.write(0x5A);
    ASSERT_TRUE(ComFixture::waitFor([&] { return peer.received.size() >= 2; }));
    // The port refuses the 12-byte frame as it is written; whatever it had
    // taken would have arrived before the probes.
    ASSERT_TRUE(peer.join(project->port()));
    ASSERT_EQ(peer.received.size(), 2);
    QCanBusFrame first = peer.received.at(0);
    QCanBusFrame second = peer.received.at(1);
    if (first.frameId() != 0x123u)
        std::swap(first, second);
    EXPECT_EQ(first.frameId(), 0x123u);
    EXPECT_FALSE(first.hasExtendedFrameFormat());
    EXPECT_EQ(first.payload(), QByteArray("\x34\x12", 2));
    EXPECT_EQ(second.frameId(), 0x1ABCDEFu);
    EXPECT_TRUE(second.hasExtendedFrameFormat());
    EXPECT_EQ(second.payload(), QByteArray("\x5A", 1));
}

// A counter and its complement in every frame: any frame lost, doubled or
// reordered shows in the values the signals get.
TEST_F(CanBusDataRoad, HundredThousandFramesArriveCompleteAndInOrder)
{
    CanBusPeer peer(QStringLiteral("virtualcan"), QStringLiteral("can0"));
    ASSERT_TRUE(peer.start());
    ASSERT_TRUE(load(canProject(QStringLiteral("virtualcan"), QStringLiteral("can0"),
                                QStringLiteral(R"(<var name="counter" type="uint32"/><var name="check" type="uint32"/>)"),
                                QStringLiteral(R"(<message id="0x100" dir="rx">
        <field name="counter" bit-pos="0"/><field name="check" bit-pos="32"/></message>)"))));
    ASSERT_TRUE(peer.join(project->port()));
    RecordingOwner counter, check;
    ASSERT_TRUE(counter.attach(project->signal(QStringLiteral("counter"))));
    ASSERT_TRUE(check.attach(project->signal(QStringLiteral("check"))));

    constexpr quint32 total = 100000;
    QByteArray payload(8, Qt::Uninitialized);
    for (quint32 sent = 0; sent < total;) {
        // As fast as the peer can write: the event loop runs only between
        // bursts.
        for (int burst = 0; burst < 1000 && sent < total; ++burst, ++sent) {
            qToLittleEndian(sent, payload.data());
            qToLittleEndian(~sent, payload.data() + 4);
            ASSERT_TRUE(peer.write(QCanBusFrame(0x100u, payload)));
        }
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(ComFixture::waitFor([&] { return quint32(check.values.size()) >= total; }, 120000)) << check.values.size();
    ASSERT_EQ(quint32(counter.values.size()), total);
    ASSERT_EQ(quint32(check.values.size()), total);
    for (quint32 i = 0; i < total; ++i) {
        ASSERT_EQ(counter.values.at(int(i)), i);
        ASSERT_EQ(check.values.at(int(i)), quint64(~i));
    }
}

// The data-message handler stops reading at -1, which an error frame gives:
// the frames queued behind it must still reach their signal, on a bus that
// brings nothing more.
TEST_F(CanBusDataRoad, ErrorFrameAmidDataFramesStrandsNoneBehindIt)
{
    CanBusPeer peer(QStringLiteral("kavriotest"), QStringLiteral("bus0"));
    ASSERT_TRUE(peer.start());
    ASSERT_TRUE(load(canProject(QStringLiteral("kavriotest"), QStringLiteral("bus0"),
                                QStringLiteral(R"(<var name="text" type="char"/>)"),
                                QStringLiteral(R"(<message id="0x10" dir="rx" stream="true">
        <field name="text"/></message>)"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Plugin: kavriotest, connected to bus0 at 500000 baud")));
    RecordingOwner text;
    ASSERT_TRUE(text.attach(project->signal(QStringLiteral("text"))));

    QCanBusFrame busError(QCanBusFrame::ErrorFrame);
    busError.setError(QCanBusFrame::TransceiverError);
    ASSERT_TRUE(peer.write(QCanBusFrame(0x10u, QByteArray("a"))));
    ASSERT_TRUE(peer.write(QCanBusFrame(0x10u, QByteArray("b"))));
    ASSERT_TRUE(peer.write(busError));
    ASSERT_TRUE(peer.write(QCanBusFrame(0x10u, QByteArray("c"))));
    ASSERT_TRUE(peer.write(busError));
    ASSERT_TRUE(peer.write(QCanBusFrame(0x10u, QByteArray("d"))));
    EXPECT_TRUE(ComFixture::waitFor([&] { return text.byteArrays.size() >= 4; })) << text.byteArrays.size();
    EXPECT_EQ(text.stream(), QByteArray("abcd"));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error),
              QStringList({QStringLiteral("PCom_CanBus_Port: test bus error 0x10"),
                           QStringLiteral("PCom_CanBus_Port: test bus error 0x10")}));
}
