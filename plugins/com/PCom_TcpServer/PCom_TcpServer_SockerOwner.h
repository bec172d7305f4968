#ifndef PCOM_TCPSERVER_SOCKEROWNER_H
#define PCOM_TCPSERVER_SOCKEROWNER_H

#include "PCom_PeerWriter.h"

#include <QAbstractSocket>
#include <QObject>

class QTcpSocket;

// One client accepted by the TCP server port: owns its socket and the
// writer that bounds its queue, relays its readyRead and reports its
// progress and errors to the device log. Any disconnection or socket error
// ends in disconnected(this), after which the port drops the owner.
class PCom_TcpServer_SockerOwner : public QObject
{
    Q_OBJECT

public:
    // Takes the socket over; the lines of lost data start with portName.
    PCom_TcpServer_SockerOwner(QTcpSocket* socket, const QString& portName);
    // Cuts the socket's signals and leaves it to the event loop, so that
    // nothing it still reports reaches a gone owner.
    ~PCom_TcpServer_SockerOwner() override;

    QTcpSocket* getSocket() const { return socket; }
    PCom_PeerWriter& getWriter() { return writer; }
    void disconnectFromHost();

signals:
    void disconnected(PCom_TcpServer_SockerOwner* socket);
    void readyRead();

public slots:
    void onSocketConnected();
    void onHostFound();
    void onSocketDisconnected();
    void displayError(QAbstractSocket::SocketError socketError);

private:
    QTcpSocket* socket;
    PCom_PeerWriter writer;
};

#endif // PCOM_TCPSERVER_SOCKEROWNER_H
