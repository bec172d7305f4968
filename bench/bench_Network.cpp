// The network ports' receive paths, each against a bare Qt socket in the
// same run, the rounds alternating so that both see the same machine:
// - bytes a loopback TCP peer writes, read by the real PCom_Basic
//   "tcpClient" port (loaded from the plug-in folder) of a project-shaped
//   interface, through an rx stream message into its char signal and on to
//   an owner of that signal; the reference is a bare QTcpSocket reader;
// - datagrams a loopback UDP peer sends, read by the "udpClient" port the
//   same way; the reference is a bare QUdpSocket reader.
// Every reader checks what it gets against what was sent.
#include "BenchByteReceipt.h"
#include "BenchRate.h"
#include "BenchRounds.h"
#include "BenchSignalReader.h"
#include "DataItem.h"
#include "PluginManager.h"
#include "Plugin_Com_Port.h"
#include "TestProject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int rounds = 7;
constexpr int readBufferSize = 16384;

bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QString rxProject(const QString& port)
{
    return QStringLiteral(R"(<root>
  <signals><var name="rxText" type="char"/></signals>
  <interface>
    %1
    <messages><message id="2" dir="rx" stream="true"><field name="rxText"/></message></messages>
  </interface></root>)")
        .arg(port);
}

// ---- TCP ----------------------------------------------------------------------

constexpr int warmUpBytes = 2 * 1024 * 1024;
constexpr int bytesPerRound = warmUpBytes + 32 * 1024 * 1024;
constexpr int peerChunk = 16384;
// What the peer keeps queued at most, as a target's bounded buffer would.
constexpr qint64 peerQueue = 1024 * 1024;

using ByteReceipt = BenchByteReceipt;

// The peer writes everything through its socket as fast as the reader
// takes it; the rate is measured after the first warmUpBytes. Bytes per
// second, or negative when the reader did not get everything in a minute.
double pumpBytes(QTcpSocket& peer, ByteReceipt& receipt)
{
    const QByteArray& sent = receipt.sent;
    qint64 offset = 0;
    BenchRate rate(warmUpBytes);
    while (receipt.received < sent.size()) {
        if (!rate.inTime())
            return -1.0;
        while (offset < sent.size() && peer.bytesToWrite() < peerQueue)
            offset += peer.write(sent.constData() + offset, std::min<qint64>(peerChunk, sent.size() - offset));
        QApplication::processEvents();
        rate.received(receipt.received);
    }
    return rate.perSecond(receipt.received);
}

double tcpRoundThroughPort(ByteReceipt& receipt)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return -1.0;
    TestProject project;
    const bool loaded = project.load(rxProject(
        QStringLiteral(R"(<port plugin="PCom_Basic::tcpClient" address="127.0.0.1" port="%1" connect="true"/>)")
            .arg(server.serverPort())));
    if (!loaded || !project.port() || !project.handler() || !waitUntil([&] { return server.hasPendingConnections(); }))
        return -1.0;
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    BenchSignalReader reader;
    reader.onBytes = [&receipt](const QByteArray& bytes) { receipt.take(bytes.constData(), bytes.size()); };
    if (!reader.attach(project.signal(QStringLiteral("rxText"))))
        return -1.0;
    return pumpBytes(*peer, receipt);
}

// The reference: a bare QTcpSocket that reads whatever is there on every
// readyRead, into a buffer as large as the handler's.
double tcpRoundThroughBareSocket(ByteReceipt& receipt)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return -1.0;
    QTcpSocket socket;
    QByteArray buffer(readBufferSize, Qt::Uninitialized);
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        for (;;) {
            const qint64 count = socket.read(buffer.data(), buffer.size());
            if (count <= 0)
                break;
            receipt.take(buffer.constData(), count);
        }
    });
    socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!waitUntil([&] { return server.hasPendingConnections(); }))
        return -1.0;
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    return pumpBytes(*peer, receipt);
}

QByteArray randomBytes(int size)
{
    QRandomGenerator generator(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

void BM_TcpClientRxIntoStreamMessage(benchmark::State& state)
{
    const QByteArray sent = randomBytes(bytesPerRound);
    BenchRounds::measure(state, rounds, ByteReceipt(sent), tcpRoundThroughBareSocket, tcpRoundThroughPort,
                         &ByteReceipt::exact, "a round did not carry all bytes",
                         {"port", "bare", "MB/s", 1e-6, "byte_exact"});
    PluginManager::unloadAll();
}
BENCHMARK(BM_TcpClientRxIntoStreamMessage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- UDP ----------------------------------------------------------------------

constexpr qint64 warmUpDatagrams = 20000;
constexpr qint64 datagramsPerRound = warmUpDatagrams + 200000;
constexpr int datagramSize = 256;
// Datagrams sent but not yet received: enough to keep the socket busy, few
// enough that the receive buffer never overflows and drops one.
constexpr qint64 inFlight = 64;

// Each datagram carries its counter in its first eight bytes.
struct DatagramReceipt
{
    void take(const char* data, qint64 length)
    {
        if (length != datagramSize || qFromLittleEndian<quint64>(data) != quint64(received))
            inOrder = false;
        ++received;
    }
    qint64 received = 0;
    bool inOrder = true;
};

double pumpDatagrams(QUdpSocket& peer, quint16 port, DatagramReceipt& receipt)
{
    QByteArray datagram(datagramSize, '\0');
    qint64 sent = 0;
    BenchRate rate(warmUpDatagrams);
    while (receipt.received < datagramsPerRound) {
        if (!rate.inTime())
            return -1.0;
        while (sent < datagramsPerRound && sent - receipt.received < inFlight) {
            qToLittleEndian(quint64(sent), datagram.data());
            if (peer.writeDatagram(datagram, QHostAddress::LocalHost, port) != datagramSize)
                return -1.0;
            ++sent;
        }
        QApplication::processEvents();
        rate.received(receipt.received);
    }
    return rate.perSecond(receipt.received);
}

quint16 freedUdpPort()
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return socket.localPort();
}

double udpRoundThroughPort(DatagramReceipt& receipt)
{
    QUdpSocket peer;
    const quint16 port = freedUdpPort();
    if (port == 0 || !peer.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return -1.0;
    TestProject project;
    const bool loaded = project.load(rxProject(
        QStringLiteral(R"(<port plugin="PCom_Basic::udpClient" bind-address="127.0.0.1" bind-port="%1" address="127.0.0.1" port="%2" connect="true"/>)")
            .arg(port)
            .arg(peer.localPort())));
    if (!loaded || !project.port() || !project.port()->opened() || !project.handler())
        return -1.0;
    BenchSignalReader reader;
    reader.onBytes = [&receipt](const QByteArray& bytes) { receipt.take(bytes.constData(), bytes.size()); };
    if (!reader.attach(project.signal(QStringLiteral("rxText"))))
        return -1.0;
    return pumpDatagrams(peer, port, receipt);
}

// The reference: a bare QUdpSocket that reads every waiting datagram on
// every readyRead, into a buffer as large as the handler's.
double udpRoundThroughBareSocket(DatagramReceipt& receipt)
{
    QUdpSocket peer;
    QUdpSocket socket;
    if (!peer.bind(QHostAddress(QHostAddress::LocalHost), 0) || !socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return -1.0;
    QByteArray buffer(readBufferSize, Qt::Uninitialized);
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) {
            const qint64 count = socket.readDatagram(buffer.data(), buffer.size());
            if (count <= 0)
                break;
            receipt.take(buffer.constData(), count);
        }
    });
    return pumpDatagrams(peer, socket.localPort(), receipt);
}

void BM_UdpClientRxDatagrams(benchmark::State& state)
{
    BenchRounds::measure(state, rounds, DatagramReceipt(), udpRoundThroughBareSocket, udpRoundThroughPort,
                         &DatagramReceipt::inOrder, "a round did not carry all datagrams",
                         {"port", "bare", "datagrams/s", 1.0, "in_order"});
    PluginManager::unloadAll();
}
BENCHMARK(BM_UdpClientRxDatagrams)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The interface makes the port's set-up widgets, which need a GUI
    // application; the ports' progress lines are not part of the figure.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
