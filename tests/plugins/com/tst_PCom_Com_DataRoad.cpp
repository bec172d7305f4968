// The serial port on the data road: a project-shaped file whose interface
// holds a "com" port on one end of a pty pair and an rx stream message; what
// the peer writes (8 MiB in random chunks) reaches the char signal
// byte-exact and in order.
#include "ComFixture.h"
#include "PtyPair.h"

#include "DataMessageHandler.h"
#include "PluginManager.h"
#include "Plugin_Com_Port.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

TEST(SerialDataRoad, PeerBytesReachTheCharSignalByteExact)
{
    LogCapture log;
    PtyPair pty;
    ASSERT_TRUE(pty.start());
    {
        TestProject project;
        ASSERT_TRUE(project.load(QStringLiteral(R"(<root>
  <signals><var name="rxText" type="char"/></signals>
  <interface>
    <port plugin="PCom_Basic::com" device="%1" baudrate="115200" connect="true"/>
    <messages>
      <message id="2" dir="rx" stream="true">
        <field name="rxText"/>
      </message>
    </messages>
  </interface></root>)")
                                     .arg(pty.portPath())));
        Plugin_Com_Port* port = project.port();
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(port->opened());
        ASSERT_NE(project.handler(), nullptr);

        RecordingOwner seen("rx seen");
        ASSERT_TRUE(seen.attach(project.signal("rxText")));

        QRandomGenerator generator(11);
        QByteArray sent(8 * 1024 * 1024, Qt::Uninitialized);
        for (char& byte : sent)
            byte = char(generator.bounded(256));
        qint64 offset = 0;
        qint64 received = 0;
        QElapsedTimer guard;
        guard.start();
        while (received < sent.size() && guard.elapsed() < 120000) {
            if (offset < sent.size()) {
                const qint64 chunk = std::min<qint64>(generator.bounded(1, 4097), sent.size() - offset);
                offset += pty.peerWrite(sent.constData() + offset, chunk);
            }
            QCoreApplication::processEvents();
            received = 0;
            for (const QByteArray& part : qAsConst(seen.byteArrays))
                received += part.size();
        }
        const QByteArray got = seen.stream();
        ASSERT_EQ(got.size(), sent.size());
        EXPECT_TRUE(got == sent);
    }
    PluginManager::unloadAll();
}
