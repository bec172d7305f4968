/*
 * Finds loopback ports for tests, checks whether an address accepts TCP connections, and records
 * what a port delivers. The two port finders bind to port 0, so the system picks a number, and
 * release it before returning; nothing reserves it afterwards.
 */
#include "NetworkPeer.h"

#include "ComFixture.h"
#include "Plugin_Com_Port.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace NetworkPeer {

quint16 freedTcpPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

quint16 freedUdpPort()
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    const quint16 port = socket.localPort();
    socket.close();
    return port;
}

bool connects(const QHostAddress& address, quint16 port)
{
    QTcpSocket socket;
    bool failed = false;
    // A refused connection never reaches the connected state, so the error flag is what ends the
    // wait early instead of at its limit.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&failed] { failed = true; });
    socket.connectToHost(address, port);
    ComFixture::waitFor([&] { return failed || socket.state() == QAbstractSocket::ConnectedState; });
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    return connected;
}

quint16 listeningPort(const QString& line)
{
    static const QRegularExpression pattern(QStringLiteral("^tcpServer: Server running on IP .*, port (\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(line);
    // A line ending in "port 5000" gives 5000; text before or after the pattern makes it no match
    // and gives 0.
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

} // namespace NetworkPeer

PortReader::PortReader(Plugin_Com_Port* port)
    : port(port)
{
    // The reader is the connection's context object, so deleting it ends the connection. The port
    // must outlive any readyRead.
    connect(port, &Plugin_Com_Port::readyRead, this, [this] {
        QByteArray buffer(16384, Qt::Uninitialized);
        for (;;) {
            const int count = this->port->readRawData(buffer.data(), buffer.size());
            if (count <= 0)
                break;
            reads.append(buffer.left(count));
        }
    });
}

QByteArray PortReader::all() const
{
    QByteArray bytes;
    for (const QByteArray& part : reads)
        bytes += part;
    return bytes;
}
