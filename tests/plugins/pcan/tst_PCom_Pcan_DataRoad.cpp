// The PCAN port on the data road: two project-shaped files (a project holds
// one interface), a port on "USBBUS1" whose tx messages the stand-in adapter
// carries to a port on "USBBUS2" with rx messages of the same identifiers.
// Frames of standard and extended identifiers and of 0 to 8 bytes arrive
// whole and in order in the rx signals.
#include "PcanFixture.h"
#include "QtPrinters.h"

#include "ComInterface.h"
#include "DataItem.h"
#include "PluginManager.h"
#include "Plugin_Com_Port.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <vector>

namespace {

struct Route
{
    quint32 id;
    int length;
};

// Identifiers at both ends of the standard range and beyond it, each with a
// length of its own, 1 to 8 bytes. (A tx message of 0 bytes has no field
// that fits it; the frame without data comes from the adapter's side.)
const QList<Route> routes{{0x000u, 1}, {0x001u, 2}, {0x123u, 3}, {0x7FFu, 4}, {0x800u, 5},
                          {0x12345u, 6}, {0x1ABCDEFu, 7}, {0x1FFFFFFEu, 8}, {0x1FFFFFFFu, 8}};

QString name(const char* prefix, quint32 id)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(id, 0, 16);
}

// Each tx message carries a first byte and, from 2 bytes on, a last byte;
// the bytes between stay zero. Each rx message takes the whole frame into a
// char signal. The sending project has the tx messages on "USBBUS1", the
// receiving one the rx messages on "USBBUS2".
QString roadProject(bool sending)
{
    QString signalsXml;
    QString txMessages;
    QString rxMessages;
    for (const Route& route : routes) {
        signalsXml += QStringLiteral(R"(<var name="%1" type="uint8"/><var name="%2" type="uint8"/><var name="%3" type="char"/>)")
                          .arg(name("first", route.id), name("last", route.id), name("rx", route.id));
        QString fields = QStringLiteral(R"(<field name="%1" bit-pos="0"/>)").arg(name("first", route.id));
        if (route.length >= 2)
            fields += QStringLiteral(R"(<field name="%1" bit-pos="%2"/>)")
                          .arg(name("last", route.id))
                          .arg((route.length - 1) * 8);
        txMessages += QStringLiteral(R"(
      <message id="0x%1" dir="tx" interval="0.001" send-on-new-data="true" length="%2">%3</message>)")
                          .arg(route.id, 0, 16)
                          .arg(route.length)
                          .arg(fields);
        rxMessages += QStringLiteral(R"(
      <message id="0x%1" dir="rx" stream="true"><field name="%2"/></message>)")
                          .arg(route.id, 0, 16)
                          .arg(name("rx", route.id));
    }
    const QString text = QStringLiteral(R"(<root>
  <signals>%1</signals>
  <interface>
    <port plugin="PCom_Pcan::peakCan" device="%2" baudrate="500000" connect="true"/>
    <messages>%3</messages>
  </interface></root>)");
    return sending ? text.arg(signalsXml, QStringLiteral("USBBUS1"), txMessages)
                   : text.arg(signalsXml, QStringLiteral("USBBUS2"), rxMessages);
}

// The frame a round sends on a route.
QByteArray expectedFrame(const Route& route, int round)
{
    QByteArray frame(route.length, '\0');
    if (route.length >= 1)
        frame[0] = char(0x40 + round);
    if (route.length >= 2)
        frame[route.length - 1] = char(0xC0 - round);
    return frame;
}

} // namespace

class PcanDataRoad : public PcanFixture
{
protected:
    void TearDown() override
    {
        sender.reset();
        receiver.reset();
        PcanFixture::TearDown();
    }

    std::unique_ptr<TestProject> sender = std::make_unique<TestProject>();
    std::unique_ptr<TestProject> receiver = std::make_unique<TestProject>();
};

TEST_F(PcanDataRoad, TxFramesReachTheOtherPortsRxSignalsWholeAndInOrder)
{
    ASSERT_TRUE(sender->load(roadProject(true)));
    ASSERT_TRUE(receiver->load(roadProject(false)));
    for (TestProject* project : {sender.get(), receiver.get()}) {
        ASSERT_NE(project->port(), nullptr);
        EXPECT_TRUE(project->port()->opened());
        EXPECT_EQ(project->port()->getKavrioProperty(QStringLiteral("baudrate")).toInt(), 500000);
    }
    EXPECT_EQ(sender->port()->getKavrioProperty(QStringLiteral("device")).toString(), QStringLiteral("USBBUS1"));

    std::vector<std::unique_ptr<RecordingOwner>> first;
    std::vector<std::unique_ptr<RecordingOwner>> last;
    std::vector<std::unique_ptr<RecordingOwner>> rx;
    for (const Route& route : routes) {
        first.push_back(std::make_unique<RecordingOwner>(name("firstWriter", route.id)));
        ASSERT_TRUE(first.back()->attach(sender->signal(name("first", route.id))));
        last.push_back(std::make_unique<RecordingOwner>(name("lastWriter", route.id)));
        ASSERT_TRUE(last.back()->attach(sender->signal(name("last", route.id))));
        rx.push_back(std::make_unique<RecordingOwner>(name("rxReader", route.id)));
        ASSERT_TRUE(rx.back()->attach(receiver->signal(name("rx", route.id))));
    }
    // A tx message sends its latest values: each round waits for the last.
    constexpr int rounds = 4;
    for (int round = 0; round < rounds; ++round) {
        for (size_t index = 0; index < size_t(routes.size()); ++index) {
            first[index]->write(quint64(0x40 + round));
            last[index]->write(quint64(0xC0 - round));
        }
        ASSERT_TRUE(waitFor([&] {
            for (const auto& owner : rx)
                if (owner->byteArrays.size() < round + 1)
                    return false;
            return true;
        })) << round;
    }
    // A frame without data from the bus.
    const PcanStandInMessage empty = message(0x000u, QByteArray());
    ASSERT_TRUE(PcanStandIn_Inject(usbBus2, &empty, 1));
    ASSERT_TRUE(waitFor([&] { return rx.front()->byteArrays.size() == rounds + 1; }));
    ASSERT_TRUE(runPostedEvents());
    for (size_t index = 0; index < size_t(routes.size()); ++index) {
        const Route& route = routes.at(int(index));
        QList<QByteArray> expected;
        for (int round = 0; round < rounds; ++round)
            expected << expectedFrame(route, round);
        if (index == 0)
            expected << QByteArray();
        EXPECT_EQ(rx[index]->byteArrays, expected) << std::hex << route.id;
    }
    // On the wire: extended frames above 0x7FF.
    const int written = PcanStandIn_WrittenCount(usbBus1);
    ASSERT_EQ(written, rounds * routes.size());
    EXPECT_EQ(PcanStandIn_WrittenCount(usbBus2), 0);
    for (int index = 0; index < written; ++index) {
        PcanStandInMessage frame;
        ASSERT_TRUE(PcanStandIn_Written(usbBus1, index, &frame));
        EXPECT_EQ(frame.type, frame.id > 0x7FF ? 0x02 : 0x00) << std::hex << frame.id;
    }
}
