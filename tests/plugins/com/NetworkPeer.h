#ifndef NETWORKPEER_H
#define NETWORKPEER_H

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class Plugin_Com_Port;

// Loopback helpers of the network port tests: ports the system chose and
// freed again, and a reader that drains a port on every readyRead the way
// the data message handler does (a read of -1 ends the loop).
namespace NetworkPeer {

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freedTcpPort();
// A UDP port on 127.0.0.1 that was free a moment ago.
quint16 freedUdpPort();
// Whether a TCP connection to address:port is made (false when refused),
// waiting at most a few seconds.
bool connects(const QHostAddress& address, quint16 port);
// The port number in the server's line "tcpServer: Server running on IP
// <address>, port <n>"; 0 when the text is no such line.
quint16 listeningPort(const QString& line);

} // namespace NetworkPeer

// Reads a port on every readyRead until it gives -1, with a buffer as large
// as the data message handler's; keeps every read separately.
class PortReader : public QObject
{
    Q_OBJECT

public:
    explicit PortReader(Plugin_Com_Port* port);

    QByteArray all() const;
    QList<QByteArray> reads;

private:
    Plugin_Com_Port* port;
};

#endif // NETWORKPEER_H
