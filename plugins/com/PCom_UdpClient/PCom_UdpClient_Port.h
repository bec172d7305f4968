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

    // One datagram: `length`, or the count sent (-1 on failure) with its
    // line; 0 without a socket.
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

private:
    // The address a row names, or null after a critical line naming it.
    QHostAddress takeAddress(const QString& name, const QString& text);
    QUdpSocket* udpSocket() const;

    QString bindAddress;
    quint16 bindPort = 0;
    // hostAddress parsed once, not for every datagram.
    QHostAddress peerAddress;
};

#endif // PCOM_UDPCLIENT_PORT_H
