// The serial port on the data road: a project-shaped file whose interface
// holds a "com" port on one end of a pty pair, an rx stream message into one
// char signal and a tx stream message from another. What the peer writes
// (8 MiB in random chunks) reaches the rx signal byte-exact and in order;
// what is written into the tx signal (random sizes, a few hundred KiB)
// reaches the peer byte-exact and in order.
#include "ComFixture.h"
#include "PtyPair.h"

#include "DataMessage.h"
#include "DataMessageHandler.h"
#include "DataMessage_Field.h"
#include "Fifo.h"
#include "MessageCapture.h"
#include "PluginManager.h"
#include "Plugin_Com_Port.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

namespace {

QString serialProject(const QString& device)
{
    return QStringLiteral(R"(<root>
  <signals><var name="rxText" type="char"/><var name="txText" type="char"/></signals>
  <interface>
    <port plugin="PCom_Basic::com" device="%1" baudrate="115200" connect="true"/>
    <messages>
      <message id="1" dir="tx" interval="0.001" stream="true" send-on-new-data="true">
        <field name="txText" buffer="65536"/>
      </message>
      <message id="2" dir="rx" stream="true">
        <field name="rxText"/>
      </message>
    </messages>
  </interface></root>)")
        .arg(device);
}

QByteArray randomBytes(QRandomGenerator& generator, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

} // namespace

TEST(SerialDataRoad, PeerBytesReachTheCharSignalByteExact)
{
    LogCapture log;
    PtyPair pty;
    ASSERT_TRUE(pty.start());
    {
        TestProject project;
        ASSERT_TRUE(project.load(serialProject(pty.portPath())));
        Plugin_Com_Port* port = project.port();
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(port->opened());
        ASSERT_NE(project.handler(), nullptr);

        RecordingOwner seen("rx seen");
        ASSERT_TRUE(seen.attach(project.signal("rxText")));

        QRandomGenerator generator(11);
        const QByteArray sent = randomBytes(generator, 8 * 1024 * 1024);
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

// Writes of random sizes go into the tx field's buffer whenever it has room
// for them, so one frame often carries several writes; nothing may be
// dropped, cut or reordered on the way to the peer.
TEST(SerialDataRoad, CharSignalBytesReachThePeerByteExact)
{
    LogCapture log;
    MessageCapture messages;
    PtyPair pty;
    ASSERT_TRUE(pty.start());
    {
        TestProject project;
        ASSERT_TRUE(project.load(serialProject(pty.portPath())));
        Plugin_Com_Port* port = project.port();
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(port->opened());
        DataMessageHandler* handler = project.handler();
        ASSERT_NE(handler, nullptr);
        ASSERT_EQ(handler->getTxMessages().size(), 1);
        Signal_PortIn* queue = handler->getTxMessages().at(0)->getFields().at(0)->getInputPort();
        ASSERT_NE(queue->getBuffer(), nullptr);
        const int capacity = queue->getBuffer()->wholeCapacity();

        RecordingOwner writer("tx writer");
        ASSERT_TRUE(writer.attach(project.signal("txText")));

        QRandomGenerator generator(23);
        const QByteArray sent = randomBytes(generator, 384 * 1024);
        int offset = 0;
        int chunk = generator.bounded(1, 16385);
        QByteArray got;
        QElapsedTimer guard;
        guard.start();
        while (got.size() < sent.size() && guard.elapsed() < 60000) {
            chunk = std::min(chunk, sent.size() - offset);
            if (chunk > 0 && capacity - queue->getBufferLength() >= chunk) {
                writer.write(sent.mid(offset, chunk));
                offset += chunk;
                chunk = generator.bounded(1, 16385);
            }
            QCoreApplication::processEvents();
            got += pty.peerRead();
        }
        ASSERT_EQ(got.size(), sent.size());
        EXPECT_TRUE(got == sent);
        EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty())
            << log.texts(QvLog_Interface::Type_error).join('\n').toStdString();
        const QStringList drops = messages.texts(QtWarningMsg).filter(QStringLiteral("Data dropped"));
        EXPECT_TRUE(drops.isEmpty()) << drops.join('\n').toStdString();
    }
    PluginManager::unloadAll();
}
