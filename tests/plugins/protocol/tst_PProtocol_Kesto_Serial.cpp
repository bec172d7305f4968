// The Kesto protocol over a real serial line: a socat pty pair, the serial
// port of PCom_Basic on one end and a register simulator written in the test
// on the other. Writes land in the simulator's memory, reads come back into
// the signals, auto-get polls only between requests, silence gives the
// time-out, and the exported project reloads as Kesto and still talks.
#include "KestoFixture.h"
#include "KestoSimulator.h"
#include "PtyPair.h"

#include "PProtocol_Kesto_Core.h"
#include "Plugin_Com_Port.h"
#include "Version.h"

#include <QCoreApplication>

namespace {

const QString serialInterface = QStringLiteral(R"(
  <interface>
    <port plugin="PCom_Basic::com" device="%1" baudrate="115200" connect="true"/>
    <messages>
      <message id="1" dir="rx" stream="true"><field name="rx"/></message>
      <message id="2" dir="tx" interval="0.001" stream="true" send-on-new-data="true"><field name="tx" buffer="65536"/></message>
    </messages>
  </interface>)");

// The simulator's side of the line: what arrived is answered at once.
void serve(PtyPair& pty, KestoSimulator& simulator)
{
    const QByteArray answer = simulator.feed(pty.peerRead());
    qint64 offset = 0;
    while (offset < answer.size())
        offset += pty.peerWrite(answer.constData() + offset, answer.size() - offset);
}

// The requests form whole cycles, one at a time: a read is its frame twice in
// a row, a write its frame once, and the plain get stands alone between them.
bool oneRequestAtATime(const QList<QByteArray>& requests, QString& why)
{
    for (int i = 0; i < requests.size(); ++i) {
        const QByteArray& request = requests.at(i);
        if (request.startsWith("R ")) {
            // The last read may still wait for its second frame.
            if (i + 1 < requests.size() && requests.at(i + 1) != request) {
                why = QStringLiteral("line %1: %2 then %3")
                          .arg(i)
                          .arg(QString::fromLatin1(request), QString::fromLatin1(requests.at(i + 1)));
                return false;
            }
            ++i;
        } else if (!request.startsWith("W ") && request != "G plain") {
            why = QStringLiteral("line %1: %2").arg(i).arg(QString::fromLatin1(request));
            return false;
        }
    }
    return true;
}

} // namespace

TEST_F(KestoFixture, RegistersOverSerialAgainstASimulator)
{
    PtyPair pty;
    ASSERT_TRUE(pty.start());
    KestoSimulator simulator;
    simulator.memory[5] = 0x1111;
    simulator.memory[6] = 0x2222;
    simulator.memory[0x85] = 0x8585;
    const Version version(2, 38, 0);
    QString exported;
    {
        TestProject serial;
        // No answer times out while the simulator talks, however slow the
        // machine: a time-out would send the next request in the middle of
        // a cycle.
        ASSERT_TRUE(serial.load(kestoProject(QStringLiteral(R"(auto-get-interval="0.005" get-timeout="60")"),
                                             QStringLiteral("{device.name:ecu}"),
                                             serialInterface.arg(pty.portPath()))));
        ASSERT_NE(serial.port(), nullptr);
        ASSERT_TRUE(serial.port()->opened());
        ASSERT_NE(serial.core(), nullptr);
        auto* core = static_cast<PProtocol_Kesto_Core*>(serial.core());
        RecordingOwner r05, r06, r85, low;
        ASSERT_TRUE(r05.attach(serial.signal(QStringLiteral("ecu.r05"))));
        ASSERT_TRUE(r06.attach(serial.signal(QStringLiteral("ecu.r06"))));
        ASSERT_TRUE(r85.attach(serial.signal(QStringLiteral("ecu.r85"))));
        ASSERT_TRUE(low.attach(serial.signal(QStringLiteral("ecu.r05.low"))));
        auto pumpUntil = [&](const std::function<bool()>& done) {
            return waitFor([&] {
                serve(pty, simulator);
                return done();
            }, 20000);
        };

        // Auto-get reads every register.
        EXPECT_TRUE(pumpUntil([&] {
            return r05.values.contains(0x1111) && r06.values.contains(0x2222) && r85.values.contains(0x8585);
        }));

        // Writes land in the memory, between the polls; a bitfield writes its
        // whole register.
        r06.write(0x0abc);
        EXPECT_TRUE(pumpUntil([&] { return simulator.memory[6] == 0x0abc; }));
        low.write(0x7);
        EXPECT_TRUE(pumpUntil([&] { return simulator.memory[5] == 0x1117; })) << simulator.memory[5];
        // And what the target changes comes back.
        simulator.memory[6] = 0x4321;
        EXPECT_TRUE(pumpUntil([&] { return r06.values.contains(0x4321); }));

        QString why;
        EXPECT_TRUE(oneRequestAtATime(simulator.requests, why)) << why.toStdString();
        EXPECT_EQ(simulator.unknownLines, simulator.requests.count("G plain"));

        // A silent target: the answer time-out, then the link goes on.
        set(core, "get-timeout", QStringLiteral("2"));
        simulator.silent = true;
        EXPECT_TRUE(pumpUntil([&] { return log.contains(QStringLiteral("PProtocol_Kesto_Core: romote ECU answer timeout")); }));
        simulator.silent = false;
        simulator.memory[5] = 0x5555;
        EXPECT_TRUE(pumpUntil([&] { return r05.values.contains(0x5555); }));

        // Saved without auto-get, the answer time-out stays in the file.
        set(core, "auto-get-interval", QStringLiteral("0"));
        exported = serial.root->exportToText(version);
    }
    EXPECT_TRUE(exported.contains(QStringLiteral(R"(plugin="PProtocol_Basic::kesto")"))) << exported.toStdString();
    EXPECT_TRUE(exported.contains(QStringLiteral(R"(get-timeout="2")"))) << exported.toStdString();

    // The saved project is a Kesto project again, on the same line.
    TestProject again;
    ASSERT_TRUE(again.load(exported));
    ASSERT_NE(again.core(), nullptr);
    EXPECT_EQ(again.core()->getObjectType(), QStringLiteral("protocol-core-kesto"));
    EXPECT_EQ(again.core()->getKavrioProperty(QStringLiteral("get-timeout")).toDouble(), 2.0);
    ASSERT_NE(again.port(), nullptr);
    ASSERT_TRUE(again.port()->opened());
    RecordingOwner r85;
    ASSERT_TRUE(r85.attach(again.signal(QStringLiteral("ecu.r85"))));
    simulator.memory[0x85] = 0x0bad;
    // The first project may have closed in the middle of a read: the
    // simulator's answers to it are still on the line and spoil the first
    // cycle of this one, until the answer time-out frees the link. A read
    // is asked for again whenever the link is free.
    auto* core = static_cast<PProtocol_Kesto_Core*>(again.core());
    EXPECT_TRUE(waitFor([&] {
        serve(pty, simulator);
        if (r85.values.contains(0x0bad))
            return true;
        if (core->isIdle())
            again.signal(QStringLiteral("ecu.r85"))->sendGetRequest();
        return false;
    }, 20000));
}
