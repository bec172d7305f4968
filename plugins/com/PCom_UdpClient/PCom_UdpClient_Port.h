#ifndef PCOM_UDPCLIENT_PORT_H
#define PCOM_UDPCLIENT_PORT_H

#include "PCom_NetworkClientPort.h"

#include <QHostAddress>

class QUdpSocket;

// A UDP socket as a project's "port" item: bound to "bind-address" and
// "bind-port", it takes datagrams from any sender, one per read, and sends
// each written block as one datagram to "address" and "port". The socket
// exists from a successful open until the close or an error. Lines go to
// Qt's message log, "%1:" being the kind "udpClient".
class PCom_UdpClient_Port : public PCom_NetworkClientPort
{
    Q_OBJECT

public:
    explicit PCom_UdpClient_Port(Plugin_Com_Device* device);

    // The most a datagram carries to an IPv4 and to an IPv6 peer.
    static constexpr int maxDatagramIPv4 = 65507;
    static constexpr int maxDatagramIPv6 = 65527;

    // One datagram: `length`, or the count sent (-1 on failure) with its
    // line; 0 without a socket. A block larger than a datagram carries is
    // refused whole with its line, and one that the socket fails to send is
    // dropped with its line and the reason; the port stays open.
    int writeByteStream(const char* data, int length) override;
    // One datagram, at most maxLength bytes of it; the rest of a longer one
    // is lost with a warning. -1 when none waits, and for an empty one.
    int readByteStream(char* data, int maxLength) override;
    using PCom_NetworkPort::readByteStream;
    using PCom_NetworkPort::writeByteStream;

    QVariant getKavrioProperty(QString name) const override;

public slots:
    // Binds to "bind-address" and "bind-port"; no connection to the peer is
    // made.
    void onSessionOpened() override;

protected:
    QAbstractSocket* createSocket() override;
    QString remoteHostClosedText() const override;
    void applyProperty(const QString& name, const QVariant& value) override;
    // Both addresses and both port numbers, in the order of the rows.
    bool checkRows() override;

private:
    // Whether an address row names an address; if not, a critical line
    // naming it.
    bool checkAddressRow(const QString& name, const QString& text) const;
    QUdpSocket* udpSocket() const;

    QString bindAddress;
    PortNumber bindPort;
    // hostAddress parsed once, not for every datagram.
    QHostAddress peerAddress;
};

#endif // PCOM_UDPCLIENT_PORT_H
