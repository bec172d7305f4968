/*
 * Ties one accepted socket to its writer and turns the socket's signals into log lines and the
 * port's two signals. A plain disconnection and an error both end in disconnected(this), upon
 * which the port may delete the owner while the socket is still emitting. Nothing may therefore
 * touch the owner after that signal.
 */
#include "PCom_TcpServer_SockerOwner.h"

#include "PCom_NetworkPort.h"
#include "Plugin_Com_Device.h"

#include <QTcpSocket>

namespace {
const QString kind = QStringLiteral("tcpServer");
} // namespace

PCom_TcpServer_SockerOwner::PCom_TcpServer_SockerOwner(QTcpSocket* socket, const QString& portName)
    : socket(socket)
    , writer(*socket, portName, PCom_NetworkPort::peerText(socket->peerAddress().toString(), socket->peerPort()))
{
    connect(socket, &QTcpSocket::connected, this, &PCom_TcpServer_SockerOwner::onSocketConnected);
    connect(socket, &QTcpSocket::hostFound, this, &PCom_TcpServer_SockerOwner::onHostFound);
    connect(socket, &QTcpSocket::disconnected, this, &PCom_TcpServer_SockerOwner::onSocketDisconnected);
    connect(socket, &QTcpSocket::readyRead, this, &PCom_TcpServer_SockerOwner::readyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &PCom_TcpServer_SockerOwner::displayError);
}

PCom_TcpServer_SockerOwner::~PCom_TcpServer_SockerOwner()
{
    socket->disconnect();
    // This destructor can run inside one of the socket's own signals, where deleting the sender
    // directly would pull it from under its emitting code.
    socket->deleteLater();
    socket = nullptr;
}

void PCom_TcpServer_SockerOwner::disconnectFromHost()
{
    Plugin_Com_Device::log(QvLog_Interface::Type_debug,
                           QStringLiteral("%1: PCom_TcpServer_SockerOwner::~disconnectFromHost()").arg(kind));
    // Qt first sends what the socket still holds, so disconnected() may come later, or within this
    // call when nothing is waiting.
    socket->disconnectFromHost();
}

void PCom_TcpServer_SockerOwner::onSocketConnected()
{
    Plugin_Com_Device::log(QvLog_Interface::Type_info, QStringLiteral("%1: Connected").arg(kind));
}

void PCom_TcpServer_SockerOwner::onHostFound()
{
    Plugin_Com_Device::log(QvLog_Interface::Type_info, QStringLiteral("%1: Host found").arg(kind));
}

void PCom_TcpServer_SockerOwner::onSocketDisconnected()
{
    Plugin_Com_Device::log(QvLog_Interface::Type_info, QStringLiteral("%1: Disconnected").arg(kind));
    // The port may delete this owner in its slot: nothing is touched after.
    emit disconnected(this);
}

void PCom_TcpServer_SockerOwner::displayError(QAbstractSocket::SocketError socketError)
{
    Plugin_Com_Device::log(QvLog_Interface::Type_error,
                           PCom_NetworkPort::socketErrorText(socketError, tr("The client closed the connection."),
                                                             socket->errorString()));
    // Must stay last, as in onSocketDisconnected(). A client that closes can raise both an error
    // and a disconnection; once the port has deleted the owner, the second no longer arrives.
    emit disconnected(this);
}
