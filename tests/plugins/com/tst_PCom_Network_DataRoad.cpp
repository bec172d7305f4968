// The network ports on the data road: a project-shaped file per kind whose
// interface holds the port, an rx stream message into one char signal and a
// tx stream message from another, with a real loopback peer made here. 8 MiB
// of random bytes in random chunks go each way at once and must arrive
// byte-exact and in order.
#include "ComFixture.h"
#include "NetworkPeer.h"

#include "DataMessage.h"
#include "DataMessageHandler.h"
#include "DataMessage_Field.h"
#include "Fifo.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "PluginManager.h"
#include "Plugin_Com_Port.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <memory>
#include <random>

namespace {

constexpr int totalBytes = 8 * 1024 * 1024;

QString project(const QString& port, int txBuffer)
{
    return QStringLiteral(R"(<root>
  <signals><var name="rxText" type="char"/><var name="txText" type="char"/></signals>
  <interface>
    %1
    <messages>
      <message id="1" dir="tx" interval="0.001" stream="true" send-on-new-data="true">
        <field name="txText" buffer="%2"/>
      </message>
      <message id="2" dir="rx" stream="true">
        <field name="rxText"/>
      </message>
    </messages>
  </interface></root>)")
        .arg(port)
        .arg(txBuffer);
}

// The far end of a port: takes bytes to send, gives what arrived.
class Peer
{
public:
    virtual ~Peer() = default;
    // Loads the project with the port pointed at this peer.
    virtual bool start(TestProject& project, LogCapture& log) = 0;
    // Sends what it can of the chunk now; the count taken.
    virtual qint64 send(const char* data, qint64 length) = 0;
    virtual QByteArray received() = 0;
    // Bytes the peer may have sent that the port's reader has not yet
    // seen; a datagram peer keeps this small so that none is lost.
    virtual qint64 window() const = 0;
    // The largest write the tx field's buffer may take at once.
    virtual int txBuffer() const = 0;
};

class StreamPeer : public Peer
{
public:
    qint64 send(const char* data, qint64 length) override
    {
        // The peer's own queue stays small, as a target's would.
        if (!socket || socket->bytesToWrite() > 256 * 1024)
            return 0;
        return socket->write(data, length);
    }
    QByteArray received() override { return socket ? socket->readAll() : QByteArray(); }
    qint64 window() const override { return totalBytes; }
    int txBuffer() const override { return 65536; }

protected:
    QTcpSocket* socket = nullptr;
};

// The port is the server; the peer connects to the port the system chose.
class ServerPeer : public StreamPeer
{
public:
    bool start(TestProject& project, LogCapture& log) override
    {
        if (!project.load(::project(QStringLiteral(R"(<port plugin="PCom_Basic::tcpServer" address="127.0.0.1" port="0" connect="true"/>)"),
                                    txBuffer())))
            return false;
        quint16 port = 0;
        for (const QString& line : log.texts(QvLog_Interface::Type_info))
            port = std::max(port, NetworkPeer::listeningPort(line));
        client.connectToHost(QHostAddress::LocalHost, port);
        if (!client.waitForConnected(30000))
            return false;
        socket = &client;
        return ComFixture::waitFor([&log] { return log.contains(QStringLiteral("tcpServer: New connection")); });
    }

private:
    QTcpSocket client;
};

// The port is the client of the peer's server.
class ClientPeer : public StreamPeer
{
public:
    bool start(TestProject& project, LogCapture&) override
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        const QString port = QStringLiteral(R"(<port plugin="PCom_Basic::tcpClient" address="127.0.0.1" port="%1" connect="true"/>)")
                                 .arg(server.serverPort());
        if (!project.load(::project(port, txBuffer())) || !server.waitForNewConnection(30000))
            return false;
        socket = server.nextPendingConnection();
        return socket != nullptr;
    }

private:
    QTcpServer server;
};

class DatagramPeer : public Peer
{
public:
    bool start(TestProject& project, LogCapture&) override
    {
        if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
            return false;
        portBound = NetworkPeer::freedUdpPort();
        const QString port = QStringLiteral(R"(<port plugin="PCom_Basic::udpClient" bind-address="127.0.0.1" bind-port="%1" address="127.0.0.1" port="%2" connect="true"/>)")
                                 .arg(portBound)
                                 .arg(socket.localPort());
        return project.load(::project(port, txBuffer()));
    }
    qint64 send(const char* data, qint64 length) override
    {
        return socket.writeDatagram(data, length, QHostAddress::LocalHost, portBound);
    }
    QByteArray received() override
    {
        QByteArray bytes;
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(int(socket.pendingDatagramSize()), Qt::Uninitialized);
            socket.readDatagram(datagram.data(), datagram.size());
            bytes += datagram;
        }
        return bytes;
    }
    qint64 window() const override { return 64 * 1024; }
    int txBuffer() const override { return 16384; }

private:
    QUdpSocket socket;
    quint16 portBound = 0;
};

QByteArray randomBytes(std::mt19937& generator, int size)
{
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& value : bytes)
        value = char(byte(generator));
    return bytes;
}

using PeerMaker = std::unique_ptr<Peer> (*)();

} // namespace

class NetworkDataRoad : public ::testing::TestWithParam<std::pair<const char*, PeerMaker>>
{
};

TEST_P(NetworkDataRoad, RandomChunksArriveByteExactBothWays)
{
    LogCapture log;
    MessageCapture messages;
    std::unique_ptr<Peer> peer = GetParam().second();
    {
        TestProject project;
        ASSERT_TRUE(peer->start(project, log));
        Plugin_Com_Port* port = project.port();
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(port->opened());
        DataMessageHandler* handler = project.handler();
        ASSERT_NE(handler, nullptr);
        Signal_PortIn* queue = handler->getTxMessages().at(0)->getFields().at(0)->getInputPort();
        ASSERT_NE(queue->getBuffer(), nullptr);
        const int capacity = queue->getBuffer()->wholeCapacity();

        RecordingOwner seen("rx seen");
        ASSERT_TRUE(seen.attach(project.signal("rxText")));
        RecordingOwner writer("tx writer");
        ASSERT_TRUE(writer.attach(project.signal("txText")));

        std::mt19937 generator(20261212);
        const QByteArray toPort = randomBytes(generator, totalBytes);
        const QByteArray fromPort = randomBytes(generator, totalBytes);
        std::uniform_int_distribution<int> chunkSize(1, peer->txBuffer());

        qint64 peerSent = 0;
        qint64 portReceived = 0;
        int seenParts = 0;
        int written = 0;
        int nextWrite = chunkSize(generator);
        int nextSend = chunkSize(generator);
        QByteArray peerReceived;
        QElapsedTimer guard;
        guard.start();
        while ((portReceived < totalBytes || peerReceived.size() < totalBytes) && guard.elapsed() < 120000) {
            // The peer sends a random chunk whenever its window allows.
            if (peerSent < totalBytes && peerSent - portReceived < peer->window()) {
                const qint64 length = std::min<qint64>(nextSend, totalBytes - peerSent);
                const qint64 taken = peer->send(toPort.constData() + peerSent, length);
                if (taken > 0) {
                    peerSent += taken;
                    nextSend = chunkSize(generator);
                }
            }
            // The tx signal takes a random chunk whenever its buffer has room.
            const int length = std::min(nextWrite, totalBytes - written);
            if (length > 0 && capacity - queue->getBufferLength() >= length) {
                writer.write(fromPort.mid(written, length));
                written += length;
                nextWrite = chunkSize(generator);
            }
            QCoreApplication::processEvents();
            for (; seenParts < seen.byteArrays.size(); ++seenParts)
                portReceived += seen.byteArrays.at(seenParts).size();
            peerReceived += peer->received();
        }
        const QByteArray got = seen.stream();
        ASSERT_EQ(got.size(), toPort.size());
        EXPECT_TRUE(got == toPort);
        ASSERT_EQ(peerReceived.size(), fromPort.size());
        EXPECT_TRUE(peerReceived == fromPort);
        EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty())
            << log.texts(QvLog_Interface::Type_error).join('\n').toStdString();
        EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts(QtCriticalMsg).join('\n').toStdString();
        EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts(QtWarningMsg).join('\n').toStdString();
    }
    PluginManager::unloadAll();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NetworkDataRoad,
    ::testing::Values(std::make_pair("tcpServer", PeerMaker([] { return std::unique_ptr<Peer>(new ServerPeer); })),
                      std::make_pair("tcpClient", PeerMaker([] { return std::unique_ptr<Peer>(new ClientPeer); })),
                      std::make_pair("udpClient", PeerMaker([] { return std::unique_ptr<Peer>(new DatagramPeer); }))),
    [](const ::testing::TestParamInfo<std::pair<const char*, PeerMaker>>& info) {
        return std::string(info.param.first);
    });
