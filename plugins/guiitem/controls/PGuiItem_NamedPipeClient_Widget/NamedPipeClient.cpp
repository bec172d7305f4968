#include "NamedPipeClient.h"

#include <QLocalSocket>

NamedPipeClient::NamedPipeClient(QObject* parent)
    : NamedPipeEnd(parent)
    , socket(new QLocalSocket(this))
{
    connect(socket, &QLocalSocket::connected, this, &NamedPipeClient::onNewConnection);
    connect(socket, &QLocalSocket::readyRead, this, &NamedPipeClient::onDataIn);
}

NamedPipeClient::~NamedPipeClient()
{
    // Nothing goes to the owner any more: it is being destroyed around us.
    socket->disconnect(this);
    socket->disconnectFromServer();
}

QString NamedPipeClient::localName(const QString& pipeName)
{
    static const QString windowsPrefix = QStringLiteral("\\\\.\\pipe\\");
    if (pipeName.startsWith(windowsPrefix, Qt::CaseInsensitive))
        return pipeName.mid(windowsPrefix.size());
    return pipeName;
}

bool NamedPipeClient::writeLimited(QLocalSocket& socket, const QByteArray& data)
{
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    if (socket.bytesToWrite() + data.size() > maxWaitingOutput)
        return false;
    return socket.write(data) == data.size();
}

QString NamedPipeClient::takeText(QLocalSocket& socket)
{
    if (socket.state() != QLocalSocket::ConnectedState)
        return QString();
    const QByteArray bytes = socket.readAll();
    return QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

void NamedPipeClient::connectToServer(const QString& name)
{
    // A socket still connecting (to a server whose backlog is full) or
    // closing would make Qt refuse the new name: it is cut off, with the
    // output it still holds for the old peer.
    if (socket->state() == QLocalSocket::ConnectedState)
        socket->disconnectFromServer();
    if (socket->state() != QLocalSocket::UnconnectedState)
        socket->abort();
    const QString serverName = localName(name);
    if (serverName.isEmpty())
        return;
    socket->connectToServer(serverName, QIODevice::ReadWrite);
}

bool NamedPipeClient::open(const QString& name)
{
    connectToServer(name);
    return !localName(name).isEmpty();
}

bool NamedPipeClient::write(const QByteArray& data)
{
    return writeLimited(*socket, data);
}

QString NamedPipeClient::readText()
{
    return takeText(*socket);
}

bool NamedPipeClient::isConnected() const
{
    return socket->state() == QLocalSocket::ConnectedState;
}

bool NamedPipeClient::isWorking() const
{
    return socket->state() == QLocalSocket::ConnectedState || socket->state() == QLocalSocket::ConnectingState;
}

void NamedPipeClient::onDataIn()
{
    // Receivers of the value may delete this object: nothing is touched
    // after the signal.
    const QByteArray bytes = socket->readAll();
    if (!bytes.isEmpty())
        emit readyRead(bytes);
}

void NamedPipeClient::onNewConnection() {}
