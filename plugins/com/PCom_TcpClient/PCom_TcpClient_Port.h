#ifndef PCOM_TCPCLIENT_PORT_H
#define PCOM_TCPCLIENT_PORT_H

#include "PCom_NetworkPort.h"

#include <QAbstractSocket>
#include <QString>

class QTcpSocket;

// A TCP client as a project's "port" item: connects to "address" and "port"
// and moves raw bytes. The port holds its socket from the open until the
// connection ends, whether by close, by the peer or by an error; it does
// not reconnect by itself. "connect" reads true while the connection is
// still being made. Lines go to Qt's message log, "%1:" being the kind
// "tcpClient".
class PCom_TcpClient_Port : public PCom_NetworkPort
{
    Q_OBJECT

public:
    explicit PCom_TcpClient_Port(Plugin_Com_Device* device);
    ~PCom_TcpClient_Port() override;

    // Queues within the bound; a shortfall gets its line. 0 without a socket.
    int writeByteStream(const char* data, int length) override;
    // The bytes waiting, at most maxLength; -1 when none wait.
    int readByteStream(char* data, int maxLength) override;
    using PCom_NetworkPort::readByteStream;
    using PCom_NetworkPort::writeByteStream;
    // The socket exists.
    bool opened() const override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;

public slots:
    void onSessionOpened();
    void onHostFound();
    void onSocketConnected();
    void onSocketDisconnected();
    void onDisplayError(QAbstractSocket::SocketError socketError);

protected:
    bool openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag> mode) override;
    void closePrivate() override;
    void report(QtMsgType type, const QString& text) const override;

private:
    void applyProperty(const QString& name, const QVariant& value);

    QTcpSocket* socket = nullptr;
    quint16 hostPort = 0;
    QString hostAddress;
};

#endif // PCOM_TCPCLIENT_PORT_H
