#ifndef PCOM_TCPSERVER_PORT_H
#define PCOM_TCPSERVER_PORT_H

#include "PCom_NetworkPort.h"

#include <QList>
#include <QString>

class PCom_TcpServer_SockerOwner;
class QTcpServer;

// A TCP server as a project's "port" item: listens on "address" and "port"
// and serves one client at a time. The client's bytes go to the reader;
// written bytes go to the client. A second client waits in the system's
// backlog, unserved, until the first leaves; its bytes sent meanwhile are
// read after that.
//
// The server is made on the first open and lives as long as the port;
// closing stops listening and asks the client to disconnect. Every line goes
// to the device log, "%1:" being the kind "tcpServer", but the lines of lost
// data, which go to Qt's message log as for every kind.
class PCom_TcpServer_Port : public PCom_NetworkPort
{
    Q_OBJECT

public:
    explicit PCom_TcpServer_Port(Plugin_Com_Device* device);
    ~PCom_TcpServer_Port() override;

    // Writes the value whole to every client that has room for it in its
    // queue (see PCom_PeerWriter); a failed write gets its line. The count
    // for the last client (0 when it had no room, -1 when it failed), 0
    // without a client.
    int writeByteStream(const char* data, int length) override;
    // The bytes of the first client that has any, at most maxLength; -1 when
    // none has.
    int readByteStream(char* data, int maxLength) override;
    using PCom_NetworkPort::readByteStream;
    using PCom_NetworkPort::writeByteStream;
    // Listening.
    bool opened() const override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;

public slots:
    void sessionOpened();
    void newConnection();
    void disconnected(PCom_TcpServer_SockerOwner* socketOwner);

protected:
    bool openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag> mode) override;
    void closePrivate() override;
    void report(QtMsgType type, const QString& text) const override;

private:
    void createServer();
    void applyProperty(const QString& name, const QVariant& value);

    QTcpServer* server = nullptr;
    bool serverCreated = false;
    QList<PCom_TcpServer_SockerOwner*> socketOwners;
    PortNumber listenPort;
    QString listenAddress;
};

#endif // PCOM_TCPSERVER_PORT_H
