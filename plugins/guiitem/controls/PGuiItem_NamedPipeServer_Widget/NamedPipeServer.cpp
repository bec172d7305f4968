#include "NamedPipeServer.h"

#include "NamedPipeClient.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

NamedPipeServer::NamedPipeServer(QObject* parent)
    : NamedPipeEnd(parent)
    , server(new QLocalServer(this))
{
    connect(server, &QLocalServer::newConnection, this, &NamedPipeServer::onNewConnection);
}

NamedPipeServer::~NamedPipeServer()
{
    // Nothing goes to the owner any more: it is being destroyed around us.
    server->disconnect(this);
    if (client) {
        client->disconnect(this);
        client->disconnectFromServer();
        client = nullptr;
    }
}

bool NamedPipeServer::listen(const QString& name)
{
    server->close();
    dropClient();
    const QString localName = NamedPipeClient::localName(name);
    // Qt refuses an empty name too; here nothing is removed for it.
    if (localName.isEmpty())
        return false;
    // Listening replaces what lies at the socket's path, and so does the
    // removal of a stale socket: a name that points at a file or folder of
    // the user's is refused instead.
    const QString path = localName.startsWith(QLatin1Char('/'))
                             ? localName
                             : QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + localName;
    const QFileInfo existing(path);
    if (existing.exists() && (existing.isFile() || existing.isDir() || existing.isSymLink())) {
        qWarning("%s", qUtf8Printable(QStringLiteral("Named pipe '%1': '%2' is no socket, not listening")
                                          .arg(name, path)));
        return false;
    }
    server->setSocketOptions(QLocalServer::WorldAccessOption);
    server->setMaxPendingConnections(1);
    QLocalServer::removeServer(localName);
    return server->listen(localName);
}

bool NamedPipeServer::write(const QByteArray& data)
{
    return client && NamedPipeClient::writeLimited(*client, data);
}

QString NamedPipeServer::readText()
{
    return client ? NamedPipeClient::takeText(*client) : QString();
}

bool NamedPipeServer::isConnected() const
{
    return client && client->state() == QLocalSocket::ConnectedState;
}

bool NamedPipeServer::isWorking() const
{
    return server->isListening() || isConnected();
}

void NamedPipeServer::onNewConnection()
{
    QLocalSocket* next = server->nextPendingConnection();
    if (!next)
        return;
    dropClient();
    client = next;
    // Ours, whatever Qt parented it to: it goes with this object.
    client->setParent(this);
    // One client at a time: no other can connect until the name is set again.
    server->close();
    connect(client, &QLocalSocket::readyRead, this, &NamedPipeServer::onDataIn);
}

void NamedPipeServer::onDataIn()
{
    if (!client)
        return;
    // Receivers of the value may delete this object: nothing is touched
    // after the signal.
    const QByteArray bytes = client->readAll();
    if (!bytes.isEmpty())
        emit readyRead(bytes);
}

void NamedPipeServer::dropClient()
{
    if (!client)
        return;
    client->disconnect(this);
    client->disconnectFromServer();
    client->deleteLater();
    client = nullptr;
}
