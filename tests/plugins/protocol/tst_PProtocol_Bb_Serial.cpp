// The Bb protocol over real serial lines: two projects in one process, each
// with the serial port of PCom_Basic on a socat pty pair; the test joins the
// two far ends, so each project's frames reach the other as a cable would
// carry them. Values and arrays cross both ways; a peer that falls silent
// makes the message fail after the time-out. Both links read one clock that
// the test drives, so no time-out passes while the machine is slow.
#include "PtyPair.h"

#include "BbClock.h"
#include "LogCapture.h"
#include "PProtocol_Bb_Core.h"
#include "PProtocol_Bb_Target.h"
#include "Plugin_Com_Port.h"
#include "PluginManager.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString projectText(const QString& device, int local, int remote)
{
    return QStringLiteral(R"xml(<root>
  <signals>
    <var name="rxStream" type="char"/><var name="txStream" type="char"/>
    <var name="out" type="uint16"/><var name="in" type="uint16"/>
    <var name="bytesOut" type="char"/><var name="bytesIn" type="char"/>
  </signals>
  <interface>
    <port plugin="PCom_Basic::com" device="%1" baudrate="115200" connect="true"/>
    <messages>
      <message id="1" dir="rx" stream="true"><field name="rxStream"/></message>
      <message id="2" dir="tx" interval="0.001" stream="true" send-on-new-data="true"><field name="txStream" buffer="65536"/></message>
    </messages>
  </interface>
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::bb" name="serial" data-in="rxStream" data-out="txStream" timeout="400">
      <target local-port="%2" remote-port="%3" signal-in="out" signal-out="in"/>
      <target local-port="%4" remote-port="%5" signal-in="bytesOut" signal-out="bytesIn"/>
    </protocol>
  </protocolEngine></root>)xml")
        .arg(device)
        .arg(local)
        .arg(remote)
        .arg(local + 2)
        .arg(remote + 2);
}

PProtocol_Bb_Core* bbCore(TestProject& project)
{
    Plugin_Protocol_Core* core = project.core();
    return core && core->getObjectType() == QLatin1String("protocol-core-bb") ? static_cast<PProtocol_Bb_Core*>(core)
                                                                                : nullptr;
}

PProtocol_Bb_Target* firstTarget(TestProject& project)
{
    Plugin_Protocol_Core* core = project.core();
    return core ? static_cast<PProtocol_Bb_Target*>(core->getTreeItemChildAt(0)) : nullptr;
}

} // namespace

TEST(BbOverSerial, TwoProjectsTalkBothWaysAndASilentPeerFails)
{
    LogCapture log;
    PtyPair lineA, lineB;
    ASSERT_TRUE(lineA.start());
    ASSERT_TRUE(lineB.start());
    bool joined = true;
    // The cable: what one far end reads the other writes.
    auto carry = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!joined)
            return;
        for (auto [from, to] : {std::make_pair(&lineA, &lineB), std::make_pair(&lineB, &lineA)}) {
            const QByteArray bytes = from->peerRead();
            qint64 offset = 0;
            QElapsedTimer guard;
            guard.start();
            while (offset < bytes.size() && guard.elapsed() < 5000) {
                offset += to->peerWrite(bytes.constData() + offset, bytes.size() - offset);
                if (offset < bytes.size())
                    QThread::msleep(1);
            }
        }
    };
    auto waitFor = [&](const std::function<bool()>& done) {
        QElapsedTimer guard;
        guard.start();
        while (!done() && guard.elapsed() < 30000)
            carry();
        return done();
    };
    {
        BbClock clock = BbClock::driven(BbClock::program().now());
        TestProject a, b;
        ASSERT_TRUE(a.load(projectText(lineA.portPath(), 1, 2)));
        ASSERT_TRUE(b.load(projectText(lineB.portPath(), 2, 1)));
        for (TestProject* project : {&a, &b}) {
            ASSERT_NE(bbCore(*project), nullptr);
            bbCore(*project)->getLink()->clock = &clock;
        }
        ASSERT_TRUE(a.port() && a.port()->opened());
        ASSERT_TRUE(b.port() && b.port()->opened());
        ASSERT_NE(firstTarget(a), nullptr);
        ASSERT_TRUE(firstTarget(a)->isRegistered());

        RecordingOwner aOut, aIn, bOut, bIn, aBytesOut, bBytesIn, bBytesOut, aBytesIn;
        ASSERT_TRUE(aOut.attach(a.signal(QStringLiteral("out"))));
        ASSERT_TRUE(aIn.attach(a.signal(QStringLiteral("in"))));
        ASSERT_TRUE(bOut.attach(b.signal(QStringLiteral("out"))));
        ASSERT_TRUE(bIn.attach(b.signal(QStringLiteral("in"))));
        ASSERT_TRUE(aBytesOut.attach(a.signal(QStringLiteral("bytesOut"))));
        ASSERT_TRUE(aBytesIn.attach(a.signal(QStringLiteral("bytesIn"))));
        ASSERT_TRUE(bBytesOut.attach(b.signal(QStringLiteral("bytesOut"))));
        ASSERT_TRUE(bBytesIn.attach(b.signal(QStringLiteral("bytesIn"))));

        QVector<quint64> toB, toA;
        for (quint64 i = 1; i <= 20; ++i) {
            toB.append(1000 + i);
            toA.append(2000 + i);
            aOut.write(1000 + i);
            bOut.write(2000 + i);
            // A few values at a time, then both sides catch up.
            if (i % 5 == 0) {
                ASSERT_TRUE(waitFor([&] { return bIn.values.size() == int(i) && aIn.values.size() == int(i); }))
                    << bIn.values.size() << " and " << aIn.values.size() << " of " << i;
            }
        }
        EXPECT_EQ(bIn.values, toB);
        EXPECT_EQ(aIn.values, toA);

        QByteArray big(632, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 7);
        aBytesOut.write(big);
        bBytesOut.write(big.left(300));
        ASSERT_TRUE(waitFor([&] { return !bBytesIn.byteArrays.isEmpty() && !aBytesIn.byteArrays.isEmpty(); }));
        EXPECT_EQ(bBytesIn.byteArrays.first(), big);
        EXPECT_EQ(aBytesIn.byteArrays.first(), big.left(300));

        // The cable cut: the message fails once the link's clock has passed
        // the time-out, not before. The clock moves a millisecond at a time
        // while the test carries nothing.
        joined = false;
        PProtocol_Bb_Target* sender = firstTarget(a);
        const std::int64_t written = clock.now();
        aOut.write(7);
        ASSERT_TRUE(sender->getClient().sendWaiting);
        ASSERT_TRUE(waitFor([&] {
            clock.advance(1);
            return sender->getClient().sendFailed;
        }));
        EXPECT_GT(clock.now() - written, 400);
        EXPECT_FALSE(sender->getClient().sendWaiting);
        EXPECT_EQ(bIn.values, toB);
    }
    PluginManager::unloadAll();
}
