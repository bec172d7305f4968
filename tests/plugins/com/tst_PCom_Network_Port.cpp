// The TCP server, TCP client and UDP client ports of the real plug-in on
// loopback sockets: their rows, addresses and port numbers, one client at a
// time, closing under load, bounded write queues, datagrams, and their texts.
#include "ComFixture.h"
#include "NetworkPeer.h"
#include "WrittenValues.h"

#include "KavrioProperty.h"
#include "MessageCapture.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "QtPrinters.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <memory>

using NetworkPeer::connects;
using NetworkPeer::freedTcpPort;
using NetworkPeer::freedUdpPort;
using NetworkPeer::listeningPort;

namespace {

const QHostAddress loopback(QHostAddress::LocalHost);
// Another address of the loopback network: a port listening on 127.0.0.1
// only is not reached through it, one listening everywhere is.
const QHostAddress otherLoopback(QStringLiteral("127.0.0.2"));

// The sum of the totals in the lines that end a loss, "<class>: <n> values,
// <bytes> byte in all could not be send to ...".
qint64 refusedBytes(const QStringList& lines)
{
    static const QRegularExpression pattern(
        QStringLiteral("^PCom_\\w+_Port: \\d+ values?, (\\d+) byte in all could not be send to "));
    qint64 total = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            total += match.captured(1).toLongLong();
    }
    return total;
}

// The threads of this process, one entry each in /proc; -1 where the
// system keeps no such list.
int processThreads()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    return tasks.exists() ? tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() : -1;
}

// The threads there are once the application object exists, before the
// first test.
int threadsAtStart = -1;

class ThreadCount : public ::testing::Environment
{
public:
    void SetUp() override { threadsAtStart = processThreads(); }
};

::testing::Environment* const threadCount = ::testing::AddGlobalTestEnvironment(new ThreadCount);

} // namespace

class NetworkPorts : public ComFixture
{
protected:
    // Error lines, wherever the kind reports them.
    QStringList errors() const
    {
        return log->texts(QvLog_Interface::Type_error) + messages.texts(QtCriticalMsg);
    }
    // The port of the server's last success line; 0 when there is none.
    quint16 serverPort() const
    {
        const QStringList lines = log->texts(QvLog_Interface::Type_info);
        for (int i = lines.size() - 1; i >= 0; --i)
            if (quint16 port = listeningPort(lines.at(i)))
                return port;
        return 0;
    }
    Plugin_Com_Port* openServer(const QString& address = QStringLiteral("127.0.0.1"))
    {
        Plugin_Com_Port* port = makePort(QStringLiteral("tcpServer"));
        port->setKavrioProperty(QStringLiteral("address"), address);
        port->setKavrioProperty(QStringLiteral("port"), 0);
        port->setKavrioProperty(QStringLiteral("connect"), true);
        return port;
    }

    MessageCapture messages;
};

// ---- Rows -----------------------------------------------------------------

struct RowsCase
{
    const char* kind;
    QStringList names;
    QStringList defaults;
};

class NetworkRows : public NetworkPorts, public ::testing::WithParamInterface<RowsCase>
{
};

// Rows in their order with their defaults; "plugin" names the kind; every
// row but "plugin" and "connect" turns read-only while the port is open and
// writable again when it closes.
TEST_P(NetworkRows, RowsAndWritability)
{
    const RowsCase& row = GetParam();
    Plugin_Com_Port* port = makePort(QString::fromLatin1(row.kind));
    ASSERT_NE(port, nullptr);
    QStringList names;
    QStringList defaults;
    for (const KavrioProperty* property : port->getKavrioProperties()) {
        names << property->getName();
        defaults << property->getDefaultValue().toString();
        EXPECT_EQ(property->isWritable(), property->getName() != QLatin1String("plugin"));
    }
    EXPECT_EQ(names, row.names);
    EXPECT_EQ(defaults, row.defaults);
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("plugin")).toString(),
              QStringLiteral("PCom_Basic::") + QString::fromLatin1(row.kind));
    EXPECT_EQ(port->getTreeItemUniqueId(), QStringLiteral("port"));
    EXPECT_EQ(port->getCaptionText(), QStringLiteral("."));
    EXPECT_FALSE(port->isIdBased());
    EXPECT_TRUE(port->streamMode);
    EXPECT_EQ(port->maxWriteSize, -1);

    // Every kind opens on loopback with a port chosen by the system (the
    // clients' peers are made here).
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(loopback, 0));
    const bool server = QLatin1String(row.kind) == QLatin1String("tcpServer");
    for (const char* address : {"address", "bind-address"})
        port->setKavrioProperty(QString::fromLatin1(address), QStringLiteral("127.0.0.1"));
    port->setKavrioProperty(QStringLiteral("port"), server ? 0 : peer.serverPort());
    ASSERT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    for (const KavrioProperty* property : port->getKavrioProperties())
        EXPECT_EQ(property->isWritable(), property->getName() == QLatin1String("connect"))
            << property->getName().toStdString();
    port->close();
    ASSERT_TRUE(waitFor([port] { return !port->opened(); }));
    for (const KavrioProperty* property : port->getKavrioProperties())
        EXPECT_EQ(property->isWritable(), property->getName() != QLatin1String("plugin"));
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NetworkRows,
    ::testing::Values(RowsCase{"tcpServer",
                               {"plugin", "port", "address", "connect"},
                               {"", "0", "127.0.0.1", "false"}},
                      RowsCase{"tcpClient",
                               {"plugin", "address", "port", "connect"},
                               {"", "127.0.0.1", "0", "false"}},
                      RowsCase{"udpClient",
                               {"plugin", "bind-address", "bind-port", "address", "port", "connect"},
                               {"", "0", "0", "127.0.0.1", "0", "false"}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.kind); });

// ---- Port numbers ------------------------------------------------------------

struct PortNumberCase
{
    const char* kind;
    const char* row;
    const char* value;
    // The number the row reads afterwards; -1: refused, it reads as given.
    int expected;
};

class NetworkPortNumbers : public NetworkPorts, public ::testing::WithParamInterface<PortNumberCase>
{
};

// A number from 0 to 65535 is taken. Anything else is refused with an error
// naming it and reads back as given: 70000 neither wraps to 4464 nor leaves
// the number before it (0: any port the system chooses) in use. Every open
// is then refused with a line naming it, so nothing listens, binds or
// connects; a number set afterwards opens the port.
TEST_P(NetworkPortNumbers, OnlySixteenBitNumbersAreTaken)
{
    const PortNumberCase& row = GetParam();
    const QString kind = QString::fromLatin1(row.kind);
    Plugin_Com_Port* port = makePort(kind);
    for (const char* address : {"address", "bind-address"})
        port->setKavrioProperty(QString::fromLatin1(address), QStringLiteral("127.0.0.1"));
    const QString name = QString::fromLatin1(row.row);
    const QString value = QString::fromLatin1(row.value);
    const QVariant result = port->setKavrioProperty(name, value);
    if (row.expected >= 0) {
        EXPECT_EQ(result, QVariant(row.expected));
        EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
        return;
    }
    EXPECT_EQ(result, QVariant(value));
    EXPECT_EQ(port->getKavrioProperty(name), QVariant(value));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().contains(QStringLiteral("\"%1\"").arg(value))) << errors().first().toStdString();
    EXPECT_TRUE(errors().first().contains(name)) << errors().first().toStdString();

    log->clear();
    messages.clear();
    EXPECT_FALSE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    EXPECT_FALSE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    EXPECT_FALSE(port->opened());
    const QString refusal = kind == QLatin1String("tcpServer")
                                ? QStringLiteral("Unable to start the server: \"%1\" is not a port number").arg(value)
                                : QStringLiteral("%1: %2 \"%3\" is not a port number").arg(kind, name, value);
    EXPECT_EQ(errors(), QStringList({refusal, refusal}));
    EXPECT_EQ(serverPort(), 0);
    EXPECT_TRUE(messages.texts(QtInfoMsg).filter(QRegularExpression(QStringLiteral("Bind to|Connecting"))).isEmpty())
        << messages.texts(QtInfoMsg).join('\n').toStdString();
    EXPECT_TRUE(port->kavrioProperty(name)->isWritable());

    // A number the peer made here listens on opens the port.
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(loopback, 0));
    const quint16 number = kind == QLatin1String("tcpServer") ? 0
                           : name == QLatin1String("bind-port") ? freedUdpPort()
                                                                : peer.serverPort();
    EXPECT_EQ(port->setKavrioProperty(name, number), QVariant(int(number)));
    EXPECT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    EXPECT_EQ(errors(), QStringList({refusal, refusal}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, NetworkPortNumbers,
    ::testing::Values(PortNumberCase{"tcpServer", "port", "65535", 65535}, PortNumberCase{"tcpServer", "port", "0", 0},
                      PortNumberCase{"tcpServer", "port", "70000", -1}, PortNumberCase{"tcpServer", "port", "-1", -1},
                      PortNumberCase{"tcpServer", "port", "80x", -1}, PortNumberCase{"tcpServer", "port", "", -1},
                      PortNumberCase{"tcpClient", "port", "70000", -1}, PortNumberCase{"tcpClient", "port", "8080", 8080},
                      PortNumberCase{"udpClient", "port", "65536", -1},
                      PortNumberCase{"udpClient", "bind-port", "70000", -1},
                      PortNumberCase{"udpClient", "bind-port", " 40000 ", 40000}));

// ---- Threads -------------------------------------------------------------------

// The network ports run on the GUI thread alone: opening, using and closing
// one of each kind leaves the process with the threads it started with. A
// thread that outlives the ports (Qt's bearer management had one) ends only
// as the program ends, and on a loaded machine not in time: a leak report or
// a crash at exit.
TEST_F(NetworkPorts, PortsStartNoThread)
{
    if (threadsAtStart < 0)
        GTEST_SKIP() << "no list of threads here";
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(loopback, 0));
    for (const char* kind : {"tcpServer", "tcpClient", "udpClient"}) {
        Plugin_Com_Port* port = makePort(QString::fromLatin1(kind));
        for (const char* address : {"address", "bind-address"})
            port->setKavrioProperty(QString::fromLatin1(address), QStringLiteral("127.0.0.1"));
        const bool server = QLatin1String(kind) == QLatin1String("tcpServer");
        port->setKavrioProperty(QStringLiteral("port"), server ? 0 : peer.serverPort());
        ASSERT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool()) << kind;
        port->writeRawData("x", 1);
        port->close();
        ASSERT_TRUE(waitFor([port] { return !port->opened(); })) << kind;
        deletePort(port);
    }
    ASSERT_TRUE(runPostedEvents());
    EXPECT_EQ(processThreads(), threadsAtStart);
}

// ---- TCP server --------------------------------------------------------------

struct ServerAddressCase
{
    const char* address;
    bool listens;
    bool everywhere;
    // The error line of a refused open.
    const char* error;
};

class ServerAddresses : public NetworkPorts, public ::testing::WithParamInterface<ServerAddressCase>
{
};

// "localhost" is the loopback address, not every interface; "any" and "0"
// are every interface; an empty address and text that is no address fail
// the open with their lines. Port 0 lets the system choose; the success line
// shows the chosen port.
TEST_P(ServerAddresses, ListensWhereTheAddressSays)
{
    const ServerAddressCase& row = GetParam();
    const QString address = QString::fromLatin1(row.address);
    Plugin_Com_Port* port = openServer(address);
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("connect")).toBool(), row.listens);
    if (!row.listens) {
        EXPECT_EQ(errors(), QStringList{QString::fromLatin1(row.error)});
        return;
    }
    const quint16 chosen = serverPort();
    ASSERT_NE(chosen, 0);
    EXPECT_TRUE(log->contains(QStringLiteral("tcpServer: Server running on IP %1, port %2").arg(address).arg(chosen)));
    EXPECT_TRUE(connects(loopback, chosen));
    EXPECT_EQ(connects(otherLoopback, chosen), row.everywhere);
    EXPECT_TRUE(errors().filter(QStringLiteral("Unable")).isEmpty()) << errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerAddresses,
    ::testing::Values(ServerAddressCase{"localhost", true, false, nullptr},
                      ServerAddressCase{"127.0.0.1", true, false, nullptr}, ServerAddressCase{"any", true, true, nullptr},
                      ServerAddressCase{"0", true, true, nullptr},
                      ServerAddressCase{"", false, false, "IP address not set"},
                      ServerAddressCase{"target.local", false, false,
                                        "Unable to start the server: \"target.local\" is not an IP address"},
                      ServerAddressCase{"ANY", false, false,
                                        "Unable to start the server: \"ANY\" is not an IP address"}));

// The session, the address list and the debug line of a property write, as
// the device log shows them.
TEST_F(NetworkPorts, ServerLogsItsStartAndPropertyWrites)
{
    Plugin_Com_Port* port = openServer();
    ASSERT_TRUE(port->opened());
    const QStringList info = log->texts(QvLog_Interface::Type_info);
    const int listHead = info.indexOf(QStringLiteral("tcpServer: The following server addresses are available:"));
    ASSERT_GE(listHead, 0);
    EXPECT_EQ(info.indexOf(QStringLiteral("tcpServer: Session opened")), listHead - 1);
    EXPECT_EQ(info.value(listHead + 1), QStringLiteral("tcpServer: - any"));
    EXPECT_TRUE(info.contains(QStringLiteral("tcpServer: - IPv4: 127.0.0.1")));
    const QStringList debug = log->texts(QvLog_Interface::Type_debug);
    EXPECT_TRUE(debug.contains(QStringLiteral("PCom_TcpServer_Port(Server)::setKavrioProperty(address, 127.0.0.1) ")));
    EXPECT_TRUE(debug.contains(QStringLiteral("PCom_TcpServer_Port(Server)::setKavrioProperty(connect, true) ")));

    // An unchanged value: no debug line, no second listen.
    log->clear();
    EXPECT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    EXPECT_TRUE(log->texts().isEmpty()) << log->texts().join('\n').toStdString();
}

// A port in use: Qt's text, and the server stays closed.
TEST_F(NetworkPorts, ServerOnAPortInUseStaysClosed)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(loopback, 0));
    QTcpServer second;
    ASSERT_FALSE(second.listen(loopback, holder.serverPort()));
    Plugin_Com_Port* port = makePort(QStringLiteral("tcpServer"));
    port->setKavrioProperty(QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    port->setKavrioProperty(QStringLiteral("port"), holder.serverPort());
    EXPECT_FALSE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Unable to start the server: %1").arg(second.errorString())});
    EXPECT_TRUE(port->getKavrioProperties().at(1)->isWritable());
}

// One client at a time: a second client waits unserved while the first is
// there; what it sent meanwhile is read after the first left, behind all of
// the first client's bytes. Written bytes reach only the client served.
TEST_F(NetworkPorts, ServerServesOneClientAtATime)
{
    Plugin_Com_Port* port = openServer();
    const quint16 listening = serverPort();
    ASSERT_NE(listening, 0);
    PortReader reader(port);

    QTcpSocket first;
    first.connectToHost(loopback, listening);
    ASSERT_TRUE(first.waitForConnected(30000));
    first.write("first-1;");
    ASSERT_TRUE(waitFor([&] { return reader.all() == "first-1;"; }));

    QTcpSocket second;
    second.connectToHost(loopback, listening);
    ASSERT_TRUE(waitFor([&] { return second.state() == QAbstractSocket::ConnectedState; }));
    second.write("second;");
    ASSERT_TRUE(waitFor([&] { return second.bytesToWrite() == 0; }));

    // Both peers' bytes have been on their way; only the first's arrive.
    first.write("first-2;");
    ASSERT_TRUE(waitFor([&] { return reader.all().endsWith("first-2;"); }));
    EXPECT_EQ(reader.all(), QByteArray("first-1;first-2;"));
    EXPECT_EQ(port->writeByteStream("hello", 5), 5);
    ASSERT_TRUE(waitFor([&] { return first.bytesAvailable() == 5; }));
    EXPECT_EQ(first.readAll(), QByteArray("hello"));

    // The first leaves right after its last bytes.
    first.write("first-3;");
    first.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return reader.all().endsWith("second;"); }));
    EXPECT_EQ(reader.all(), QByteArray("first-1;first-2;first-3;second;"));
    EXPECT_TRUE(log->contains(QStringLiteral("The client closed the connection.")) ||
                log->contains(QStringLiteral("tcpServer: Disconnected")));

    EXPECT_EQ(port->writeByteStream("next", 4), 4);
    ASSERT_TRUE(waitFor([&] { return second.bytesAvailable() == 4; }));
    EXPECT_EQ(second.readAll(), QByteArray("next"));
    EXPECT_EQ(second.bytesAvailable(), 0);
}

// Closing while the client has megabytes unsent: the client's disconnection
// arrives after the server closed and must not resume a closed server. The
// port listens again on reopen and serves a new client.
TEST_F(NetworkPorts, ServerClosesUnderPendingBytesAndListensAgain)
{
    Plugin_Com_Port* port = openServer();
    const quint16 listening = serverPort();
    auto stalled = std::make_unique<QTcpSocket>();
    stalled->setReadBufferSize(4096);
    stalled->connectToHost(loopback, listening);
    ASSERT_TRUE(stalled->waitForConnected(30000));
    ASSERT_TRUE(waitFor([&] { return log->contains(QStringLiteral("tcpServer: New connection")); }));

    const QByteArray block(64 * 1024, 'x');
    qint64 accepted = 0;
    for (int i = 0; i < 128; ++i) {
        const int written = port->writeByteStream(block.constData(), block.size());
        accepted += std::max(written, 0);
        QCoreApplication::processEvents();
    }
    // The queue is bounded: most of the 8 MiB was refused, and every byte
    // is either queued or counted in the line that ends the loss at the
    // close.
    EXPECT_LT(accepted, 4 * 1024 * 1024);

    port->setKavrioProperty(QStringLiteral("connect"), false);
    EXPECT_FALSE(port->opened());
    EXPECT_EQ(accepted + refusedBytes(messages.texts(QtCriticalMsg)), 128 * block.size());
    stalled->abort();
    stalled.reset();
    // The server side notices the vanished client after the server closed.
    EXPECT_TRUE(waitFor([this] {
        const QStringList lines = log->texts(QvLog_Interface::Type_error);
        return lines.size() > lines.filter(QStringLiteral("byte could not be send")).size();
    }));

    log->clear();
    ASSERT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    const quint16 again = serverPort();
    ASSERT_NE(again, 0);
    PortReader reader(port);
    QTcpSocket next;
    next.connectToHost(loopback, again);
    ASSERT_TRUE(next.waitForConnected(30000));
    next.write("after reopen");
    ASSERT_TRUE(waitFor([&] { return reader.all() == "after reopen"; }));
}

// ---- TCP client --------------------------------------------------------------

// "connect" reads true at once while the connection is being made, and false
// after the refusal's line; the rows are writable again.
TEST_F(NetworkPorts, ClientRefusedReturnsToClosed)
{
    const quint16 freed = freedTcpPort();
    ASSERT_NE(freed, 0);
    Plugin_Com_Port* port = makePort(QStringLiteral("tcpClient"));
    port->setKavrioProperty(QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    port->setKavrioProperty(QStringLiteral("port"), freed);
    EXPECT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    EXPECT_FALSE(port->getKavrioProperties().at(1)->isWritable());
    EXPECT_EQ(port->readRawData(nullptr, 0), -1);
    ASSERT_TRUE(waitFor([port] { return !port->getKavrioProperty(QStringLiteral("connect")).toBool(); }));
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList{QStringLiteral("The connection was refused by the peer. Make sure the server is running, "
                                         "and that the host name and port settings are correct.")});
    EXPECT_TRUE(port->getKavrioProperties().at(1)->isWritable());
    EXPECT_TRUE(port->getKavrioProperties().at(2)->isWritable());
    EXPECT_EQ(port->writeRawData("x", 1), 0);
    const QStringList info = messages.texts(QtInfoMsg);
    EXPECT_EQ(info.mid(0, 2),
              (QStringList{QStringLiteral("tcpClient: Session opened"), QStringLiteral("tcpClient: Connecting to host...")}));
    EXPECT_TRUE(info.contains(QStringLiteral("tcpClient: Disconnected")));
}

// A server that stops reading: the client's queue stays bounded, and the
// loss is counted, so every byte offered is queued or counted.
TEST_F(NetworkPorts, ClientWriteQueueIsBounded)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(loopback, 0));
    Plugin_Com_Port* port = makePort(QStringLiteral("tcpClient"));
    port->setKavrioProperty(QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    port->setKavrioProperty(QStringLiteral("port"), peer.serverPort());
    port->setKavrioProperty(QStringLiteral("connect"), true);
    ASSERT_TRUE(peer.waitForNewConnection(30000));
    QTcpSocket* stalled = peer.nextPendingConnection();
    stalled->setReadBufferSize(4096);
    ASSERT_TRUE(waitFor([&] { return messages.contains(QStringLiteral("tcpClient: Connected")); }));

    const QByteArray block(64 * 1024, 'y');
    qint64 accepted = 0;
    for (int i = 0; i < 128; ++i) {
        accepted += std::max(port->writeRawData(block.constData(), block.size()), 0);
        QCoreApplication::processEvents();
    }
    EXPECT_LT(accepted, 4 * 1024 * 1024);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).first().startsWith(QStringLiteral("PCom_TcpClient_Port: ")));

    // The server goes: the port returns to closed with its line, and the
    // loss's total.
    stalled->abort();
    ASSERT_TRUE(waitFor([port] { return !port->opened(); }));
    EXPECT_EQ(accepted + refusedBytes(messages.texts(QtCriticalMsg)), 128 * block.size());
    EXPECT_EQ(port->writeRawData("x", 1), 0);
}

// ---- A peer that stops reading ------------------------------------------------

enum class LossEnd
{
    PeerReadsAgain,
    PortCloses,
    PeerLeaves
};

struct StalledPeerCase
{
    const char* kind;
    LossEnd end;
};

std::string stalledPeerCaseName(const ::testing::TestParamInfo<StalledPeerCase>& info)
{
    static const char* const ends[] = {"PeerReadsAgain", "PortCloses", "PeerLeaves"};
    return std::string(info.param.kind) + ends[int(info.param.end)];
}

void PrintTo(const StalledPeerCase& row, std::ostream* out)
{
    *out << stalledPeerCaseName(::testing::TestParamInfo<StalledPeerCase>(row, 0));
}

class StalledPeer : public NetworkPorts, public ::testing::WithParamInterface<StalledPeerCase>
{
protected:
    // The port of the case's kind, connected to a far end made here that
    // reads nothing until the test says so; false when that fails.
    bool connectFarEnd()
    {
        if (QLatin1String(GetParam().kind) == QLatin1String("tcpClient")) {
            if (!listener.listen(loopback, 0))
                return false;
            port = makePort(QStringLiteral("tcpClient"));
            port->setKavrioProperty(QStringLiteral("address"), QStringLiteral("127.0.0.1"));
            port->setKavrioProperty(QStringLiteral("port"), listener.serverPort());
            port->setKavrioProperty(QStringLiteral("connect"), true);
            if (!listener.waitForNewConnection(30000))
                return false;
            far = listener.nextPendingConnection();
            far->setReadBufferSize(4096);
            head = QStringLiteral("PCom_TcpClient_Port");
            peer = QStringLiteral("peer 127.0.0.1 port %1").arg(listener.serverPort());
            return waitFor([&] { return messages.contains(QStringLiteral("tcpClient: Connected")); });
        }
        port = openServer();
        client = std::make_unique<QTcpSocket>();
        client->setReadBufferSize(4096);
        client->connectToHost(loopback, serverPort());
        if (!client->waitForConnected(30000))
            return false;
        far = client.get();
        head = QStringLiteral("PCom_TcpServer_Port");
        peer = QStringLiteral("peer 127.0.0.1 port %1").arg(far->localPort());
        return waitFor([&] { return log->contains(QStringLiteral("tcpServer: New connection")); });
    }
    QStringList lossLines() const { return ::lossLines(messages.texts(QtCriticalMsg)); }

    QTcpServer listener;
    std::unique_ptr<QTcpSocket> client;
    QTcpSocket* far = nullptr;
    Plugin_Com_Port* port = nullptr;
    QString head;
    QString peer;
};

// A peer that stops reading while values go out: each value is queued whole
// or refused whole, so the peer reads the values taken, in order, none cut
// short; the loss is said on Qt's message log (standard error in the
// program), for the server too, in one line as it starts and one with its
// total as it ends: the peer reads again, the port closes, or the peer
// leaves.
TEST_P(StalledPeer, ValuesStayWholeAndTheLossIsSaidOnce)
{
    ASSERT_TRUE(connectFarEnd());
    WrittenValues values;
    ASSERT_TRUE(values.writeUntilRefused(port, 8)) << values.failure.toStdString();
    ASSERT_EQ(lossLines(), QStringList{values.startLine(head, peer)});

    QByteArray received;
    const auto readsAll = [&] {
        received += far->readAll();
        return received.size() >= values.taken.size();
    };
    switch (GetParam().end) {
    case LossEnd::PeerReadsAgain:
        ASSERT_TRUE(waitFor([&] { return readsAll() && lossLines().size() == 2; }));
        EXPECT_EQ(lossLines().last(), values.endLine(head, peer, QStringLiteral("it reads again")));
        break;
    case LossEnd::PortCloses:
        port->setKavrioProperty(QStringLiteral("connect"), false);
        EXPECT_EQ(lossLines().mid(1), QStringList{values.endLine(head, peer, QStringLiteral("the port closed"))});
        // What was queued still goes out before the connection ends.
        ASSERT_TRUE(waitFor(readsAll));
        break;
    case LossEnd::PeerLeaves:
        far->abort();
        ASSERT_TRUE(waitFor([&] { return lossLines().size() == 2; }));
        EXPECT_EQ(lossLines().last(), values.endLine(head, peer, QStringLiteral("the connection ended")));
        break;
    }
    if (GetParam().end != LossEnd::PeerLeaves) {
        EXPECT_EQ(received.size(), values.taken.size());
        EXPECT_TRUE(received == values.taken);
    }
    ASSERT_TRUE(runPostedEvents());
    EXPECT_EQ(lossLines().size(), 2);
    EXPECT_TRUE(::lossLines(log->texts()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StalledPeer,
    ::testing::Values(StalledPeerCase{"tcpClient", LossEnd::PeerReadsAgain},
                      StalledPeerCase{"tcpClient", LossEnd::PortCloses},
                      StalledPeerCase{"tcpClient", LossEnd::PeerLeaves},
                      StalledPeerCase{"tcpServer", LossEnd::PeerReadsAgain},
                      StalledPeerCase{"tcpServer", LossEnd::PortCloses},
                      StalledPeerCase{"tcpServer", LossEnd::PeerLeaves}),
    stalledPeerCaseName);

// ---- UDP client --------------------------------------------------------------

class UdpPort : public NetworkPorts
{
protected:
    // A UDP port bound to 127.0.0.1 on a port that was free, sending to the
    // peer socket made here.
    Plugin_Com_Port* openUdp(const QString& bindAddress = QStringLiteral("127.0.0.1"))
    {
        if (!peer.bind(loopback, 0))
            return nullptr;
        bindPort = freedUdpPort();
        Plugin_Com_Port* port = makePort(QStringLiteral("udpClient"));
        port->setKavrioProperty(QStringLiteral("bind-address"), bindAddress);
        port->setKavrioProperty(QStringLiteral("bind-port"), bindPort);
        port->setKavrioProperty(QStringLiteral("address"), QStringLiteral("127.0.0.1"));
        port->setKavrioProperty(QStringLiteral("port"), peer.localPort());
        port->setKavrioProperty(QStringLiteral("connect"), true);
        return port;
    }
    void send(const QByteArray& datagram) { peer.writeDatagram(datagram, loopback, bindPort); }

    QUdpSocket peer;
    quint16 bindPort = 0;
};

// Each read gives one datagram, never two merged; an empty datagram ends a
// reader's loop, and the next one is announced again.
TEST_F(UdpPort, OneDatagramPerRead)
{
    Plugin_Com_Port* port = openUdp();
    ASSERT_TRUE(port && port->opened());
    EXPECT_TRUE(messages.contains(QStringLiteral("udpClient: Bind to IP 127.0.0.1 port %1").arg(bindPort)));
    PortReader reader(port);
    send("one");
    send("three");
    ASSERT_TRUE(waitFor([&] { return reader.reads.size() == 2; }));
    EXPECT_EQ(reader.reads, (QList<QByteArray>{"one", "three"}));

    send(QByteArray());
    send("abc");
    ASSERT_TRUE(waitFor([&] { return reader.reads.size() == 3; }));
    EXPECT_EQ(reader.reads.last(), QByteArray("abc"));
    EXPECT_EQ(port->readRawData(nullptr, 16), -1);

    // Written blocks go to the peer as datagrams.
    EXPECT_EQ(port->writeRawData("pong", 4), 4);
    ASSERT_TRUE(waitFor([&] { return peer.hasPendingDatagrams(); }));
    QByteArray datagram(16, '\0');
    datagram.resize(int(peer.readDatagram(datagram.data(), datagram.size())));
    EXPECT_EQ(datagram, QByteArray("pong"));
}

// A datagram longer than the reader's buffer: its head is delivered, the
// loss counted in a warning.
TEST_F(UdpPort, LongDatagramLosesItsTailWithAWarning)
{
    Plugin_Com_Port* port = openUdp();
    ASSERT_TRUE(port && port->opened());
    PortReader reader(port);
    QByteArray datagram(16385, Qt::Uninitialized);
    for (int i = 0; i < datagram.size(); ++i)
        datagram[i] = char(i * 7);
    send(datagram);
    ASSERT_TRUE(waitFor([&] { return !reader.reads.isEmpty(); }));
    EXPECT_EQ(reader.reads, QList<QByteArray>{datagram.left(16384)});
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList{QStringLiteral("UDP client: packet dropped in received datagram: 1 ")});
}

struct DatagramCase
{
    const char* address;
    // The largest block a datagram to the address carries.
    int largest;
};

class UdpDatagramSizes : public UdpPort, public ::testing::WithParamInterface<DatagramCase>
{
};

// A block larger than a datagram carries (a tx field with a 65,536-byte
// buffer sends one) is refused whole with its byte count before the socket
// sees it: the port stays open and the blocks after it go out, the largest
// that fits included.
TEST_P(UdpDatagramSizes, OversizedBlockIsRefusedAndThePortStaysOpen)
{
    const DatagramCase& row = GetParam();
    const QHostAddress address(QString::fromLatin1(row.address));
    if (!peer.bind(address, 0))
        GTEST_SKIP() << "no " << row.address << " here";
    Plugin_Com_Port* port = makePort(QStringLiteral("udpClient"));
    port->setKavrioProperty(QStringLiteral("bind-address"), address.toString());
    port->setKavrioProperty(QStringLiteral("address"), address.toString());
    port->setKavrioProperty(QStringLiteral("port"), peer.localPort());
    ASSERT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());

    QByteArray block(65536, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 13 + i / 256);
    EXPECT_EQ(port->writeRawData(block.constData(), block.size()), -1);
    EXPECT_EQ(port->writeRawData(block.constData(), row.largest + 1), -1);
    ASSERT_TRUE(runPostedEvents());
    EXPECT_TRUE(port->opened());
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList({QStringLiteral("PCom_UdpClient_Port: 65536 byte could not be send"),
                           QStringLiteral("PCom_UdpClient_Port: %1 byte could not be send").arg(row.largest + 1)}));

    EXPECT_EQ(port->writeRawData(block.constData(), row.largest), row.largest);
    EXPECT_EQ(port->writeRawData("next", 4), 4);
    QList<QByteArray> received;
    ASSERT_TRUE(waitFor([&] {
        while (peer.hasPendingDatagrams()) {
            QByteArray datagram(int(peer.pendingDatagramSize()), Qt::Uninitialized);
            peer.readDatagram(datagram.data(), datagram.size());
            received.append(datagram);
        }
        return received.size() >= 2;
    }));
    EXPECT_TRUE(received.at(0) == block.left(row.largest));
    EXPECT_EQ(received.at(1), QByteArray("next"));
    EXPECT_TRUE(port->opened());
    EXPECT_EQ(messages.texts(QtCriticalMsg).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Peers, UdpDatagramSizes,
                         ::testing::Values(DatagramCase{"127.0.0.1", 65507}, DatagramCase{"::1", 65527}),
                         [](const ::testing::TestParamInfo<DatagramCase>& info) {
                             return std::string(info.param.largest == 65507 ? "IPv4" : "IPv6");
                         });

// A bind that fails drops the socket inside bind; the open reports failure
// with one critical line and nothing else: the unbound socket is not asked
// for bytes on its way out (Qt would warn about it, a problem in the log).
TEST_F(UdpPort, BindPortInUseFailsTheOpen)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(loopback, 0, QAbstractSocket::DontShareAddress));
    Plugin_Com_Port* port = makePort(QStringLiteral("udpClient"));
    port->setKavrioProperty(QStringLiteral("bind-address"), QStringLiteral("127.0.0.1"));
    port->setKavrioProperty(QStringLiteral("bind-port"), holder.localPort());
    port->setKavrioProperty(QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    EXPECT_FALSE(port->getKavrioProperty(QStringLiteral("connect")).toBool());
    ASSERT_EQ(messages.texts(QtCriticalMsg).size(), 1) << messages.texts(QtCriticalMsg).join('\n').toStdString();
    EXPECT_TRUE(messages.texts(QtCriticalMsg).first().startsWith(QStringLiteral("The following error occurred: ")))
        << messages.texts(QtCriticalMsg).join('\n').toStdString();
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts(QtWarningMsg).join('\n').toStdString();
    EXPECT_TRUE(port->getKavrioProperties().at(1)->isWritable());
    EXPECT_EQ(port->writeRawData("x", 1), 0);
}

// A datagram that the socket cannot send (to port 0, the row's default)
// is dropped with its line and the reason; the port stays open and goes on
// receiving, so a user who only listens keeps the link.
TEST_F(UdpPort, UnsendableDatagramIsDroppedAndReceivingGoesOn)
{
    bindPort = freedUdpPort();
    Plugin_Com_Port* port = makePort(QStringLiteral("udpClient"));
    port->setKavrioProperty(QStringLiteral("bind-address"), QStringLiteral("127.0.0.1"));
    port->setKavrioProperty(QStringLiteral("bind-port"), bindPort);
    port->setKavrioProperty(QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    ASSERT_EQ(port->getKavrioProperty(QStringLiteral("port")), QVariant(0));
    ASSERT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    PortReader reader(port);

    for (const QByteArray& block : {QByteArray("ping"), QByteArray("second")}) {
        EXPECT_EQ(port->writeRawData(block.constData(), block.size()), -1);
        EXPECT_TRUE(port->opened());
    }
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList({QStringLiteral("PCom_UdpClient_Port: 4 byte could not be send"),
                           QStringLiteral("PCom_UdpClient_Port: 6 byte could not be send")}));
    const QStringList reasons = messages.texts(QtWarningMsg);
    ASSERT_EQ(reasons.size(), 2) << reasons.join('\n').toStdString();
    EXPECT_TRUE(reasons.first().startsWith(QStringLiteral("udpClient: datagram to 127.0.0.1 port 0 dropped: ")))
        << reasons.first().toStdString();
    EXPECT_GT(reasons.first().size(), QStringLiteral("udpClient: datagram to 127.0.0.1 port 0 dropped: ").size());
    EXPECT_FALSE(messages.contains(QtInfoMsg, QStringLiteral("udpClient: Disconnected")));

    send("after the drop");
    ASSERT_TRUE(waitFor([&] { return !reader.reads.isEmpty(); }));
    EXPECT_EQ(reader.reads, QList<QByteArray>{"after the drop"});
    EXPECT_TRUE(port->getKavrioProperty(QStringLiteral("connect")).toBool());
}

struct UdpAddressCase
{
    const char* row;
    const char* value;
    bool opens;
    const char* boundTo;
};

class UdpAddresses : public UdpPort, public ::testing::WithParamInterface<UdpAddressCase>
{
};

// "localhost" binds and sends on the loopback address; an empty bind
// address binds on every interface, as "0" does; other text that is no
// address ("any" included) fails the open with a critical line naming it.
TEST_P(UdpAddresses, AddressesMustParse)
{
    const UdpAddressCase& row = GetParam();
    Plugin_Com_Port* port = makePort(QStringLiteral("udpClient"));
    ASSERT_TRUE(peer.bind(loopback, 0));
    port->setKavrioProperty(QStringLiteral("bind-address"), QStringLiteral("127.0.0.1"));
    port->setKavrioProperty(QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    port->setKavrioProperty(QStringLiteral("port"), peer.localPort());
    port->setKavrioProperty(QString::fromLatin1(row.row), QString::fromLatin1(row.value));
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("connect"), true).toBool(), row.opens);
    if (!row.opens) {
        EXPECT_EQ(messages.texts(QtCriticalMsg),
                  QStringList{QStringLiteral("udpClient: %1 \"%2\" is not an IP address")
                                  .arg(QString::fromLatin1(row.row), QString::fromLatin1(row.value))});
        return;
    }
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts(QtCriticalMsg).join('\n').toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("udpClient: Bind to IP %1 port 0").arg(QLatin1String(row.boundTo))));
    EXPECT_EQ(port->writeRawData("hi", 2), 2);
    ASSERT_TRUE(waitFor([&] { return peer.hasPendingDatagrams(); }));
}

INSTANTIATE_TEST_SUITE_P(Addresses, UdpAddresses,
                         ::testing::Values(UdpAddressCase{"bind-address", "localhost", true, "127.0.0.1"},
                                           UdpAddressCase{"address", "localhost", true, "127.0.0.1"},
                                           UdpAddressCase{"bind-address", "", true, "0.0.0.0"},
                                           UdpAddressCase{"bind-address", "0", true, "0.0.0.0"},
                                           UdpAddressCase{"bind-address", "any", false, ""},
                                           UdpAddressCase{"address", "", false, ""},
                                           UdpAddressCase{"address", "target.local", false, ""}));

// ---- Error texts ---------------------------------------------------------------

struct ErrorTextCase
{
    const char* kind;
    QAbstractSocket::SocketError error;
    const char* text;
};

class ClientErrorTexts : public NetworkPorts, public ::testing::WithParamInterface<ErrorTextCase>
{
};

// The clients' error table; without a socket the general text has no
// error string. Each error returns the port to closed.
TEST_P(ClientErrorTexts, OneCriticalLinePerError)
{
    const ErrorTextCase& row = GetParam();
    Plugin_Com_Port* port = makePort(QString::fromLatin1(row.kind));
    ASSERT_TRUE(QMetaObject::invokeMethod(port, "onDisplayError", Qt::DirectConnection,
                                          Q_ARG(QAbstractSocket::SocketError, row.error)));
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList{QString::fromLatin1(row.text)});
    EXPECT_FALSE(port->opened());
}

const char* const refused = "The connection was refused by the peer. Make sure the server is running, and that the "
                            "host name and port settings are correct.";
const char* const notFound = "The host was not found. Please check the host name and port settings.";

INSTANTIATE_TEST_SUITE_P(
    Table, ClientErrorTexts,
    ::testing::Values(ErrorTextCase{"tcpClient", QAbstractSocket::RemoteHostClosedError, "The server closed the connection."},
                      ErrorTextCase{"tcpClient", QAbstractSocket::HostNotFoundError, notFound},
                      ErrorTextCase{"tcpClient", QAbstractSocket::ConnectionRefusedError, refused},
                      ErrorTextCase{"tcpClient", QAbstractSocket::NetworkError, "The following error occurred: ."},
                      ErrorTextCase{"udpClient", QAbstractSocket::RemoteHostClosedError, "RemoteHostClosedError."},
                      ErrorTextCase{"udpClient", QAbstractSocket::HostNotFoundError, notFound},
                      ErrorTextCase{"udpClient", QAbstractSocket::ConnectionRefusedError, refused},
                      ErrorTextCase{"udpClient", QAbstractSocket::AddressInUseError, "The following error occurred: ."}));
