#ifndef PCOM_NETWORKCLIENTPORT_H
#define PCOM_NETWORKCLIENTPORT_H

#include "PCom_NetworkPort.h"

#include <QAbstractSocket>
#include <QString>

// What the TCP client and the UDP client share: one socket from a
// successful open until the close, the peer or an error ends it (no
// reconnection of their own), the rows "address", "port" and "connect",
// the progress lines and the error table, all sent to Qt's message log with
// "%1:" the literal kind. A kind makes its socket and says what happens once
// the network session is open: the TCP client connects, the UDP client
// binds.
class PCom_NetworkClientPort : public PCom_NetworkPort
{
    Q_OBJECT

public:
    ~PCom_NetworkClientPort() override;

    // The socket exists (also while a TCP connection is still being made).
    bool opened() const override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;

public slots:
    virtual void onSessionOpened() = 0;
    void onHostFound();
    void onSocketConnected();
    // Drops the socket, so "connect" reads false and the rows are writable
    // again.
    void onSocketDisconnected();
    // One critical line from the error table, then the socket is dropped.
    void onDisplayError(QAbstractSocket::SocketError socketError);

protected:
    PCom_NetworkClientPort(Plugin_Com_Device* device, const QString& kind);

    // A new socket without parent, for one open.
    virtual QAbstractSocket* createSocket() = 0;
    // The line for RemoteHostClosedError, the one line the kinds word apart.
    virtual QString remoteHostClosedText() const = 0;
    // "address", "port" and "connect"; a kind adds its own rows.
    virtual void applyProperty(const QString& name, const QVariant& value);

    bool openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag> mode) override;
    void closePrivate() override;
    void report(QtMsgType type, const QString& text) const override;

    QAbstractSocket* socket = nullptr;
    quint16 hostPort = 0;
    QString hostAddress;
};

#endif // PCOM_NETWORKCLIENTPORT_H
