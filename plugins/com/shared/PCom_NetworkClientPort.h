#ifndef PCOM_NETWORKCLIENTPORT_H
#define PCOM_NETWORKCLIENTPORT_H

#include "PCom_NetworkPort.h"
#include "PCom_PeerWriter.h"

#include <QAbstractSocket>
#include <QString>

#include <memory>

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

    // A new socket without parent, for one open. A kind that writes a byte
    // stream also sets peerWriter on it.
    virtual QAbstractSocket* createSocket() = 0;
    // The line for RemoteHostClosedError, the one line the kinds word apart.
    virtual QString remoteHostClosedText() const = 0;
    // "address", "port" and "connect"; a kind adds its own rows.
    virtual void applyProperty(const QString& name, const QVariant& value);
    // Whether the rows name what an open needs; each row that does not gets
    // its critical line. The base checks "port"; a kind checks its own.
    virtual bool checkRows();
    // A port row that holds a refused text gets the line "<kind>: <name>
    // "<text>" is not a port number".
    bool checkPortRow(const QString& name, const PortNumber& port) const;

    bool openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag> mode) override;
    void closePrivate() override;
    void report(QtMsgType type, const QString& text) const override;

    QAbstractSocket* socket = nullptr;
    // Writes to the socket while it lives; null for a kind that sends
    // datagrams.
    std::unique_ptr<PCom_PeerWriter> peerWriter;
    PortNumber hostPort;
    QString hostAddress;
};

#endif // PCOM_NETWORKCLIENTPORT_H
