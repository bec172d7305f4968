#ifndef PCOM_TCPCLIENT_PORT_H
#define PCOM_TCPCLIENT_PORT_H

#include "PCom_NetworkClientPort.h"

// A TCP client as a project's "port" item: connects to "address" and "port"
// and moves raw bytes. The port holds its socket from the open until the
// connection ends, whether by close, by the peer or by an error; it does
// not reconnect by itself. "connect" reads true while the connection is
// still being made. Lines go to Qt's message log, "%1:" being the kind
// "tcpClient".
class PCom_TcpClient_Port : public PCom_NetworkClientPort
{
    Q_OBJECT

public:
    explicit PCom_TcpClient_Port(Plugin_Com_Device* device);

    // Queues the value whole within the bound: `length`, or 0 when it does
    // not fit (the value is lost, see PCom_PeerWriter); -1 with its line when
    // the socket fails. 0 without a socket.
    int writeByteStream(const char* data, int length) override;
    // The bytes waiting, at most maxLength; -1 when none wait.
    int readByteStream(char* data, int maxLength) override;
    using PCom_NetworkPort::readByteStream;
    using PCom_NetworkPort::writeByteStream;

public slots:
    // Connects to "address" and "port"; the outcome comes through the
    // socket's signals.
    void onSessionOpened() override;

protected:
    QAbstractSocket* createSocket() override;
    QString remoteHostClosedText() const override;
};

#endif // PCOM_TCPCLIENT_PORT_H
