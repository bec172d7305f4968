#include "NamedPipeServer.h"

#include "NamedPipeClient.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What lies at the socket path when binding there found it taken.
enum class PathEntry
{
    gone,
    // A socket whose connections are refused: nobody serves it (a run that
    // crashed left it behind).
    staleSocket,
    // A socket that takes connections, or one we cannot tell about.
    servedSocket,
    // A file, folder, link, FIFO, device: the user's, never ours to remove.
    other
};

bool toAddress(const QByteArray& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Looks at the entry itself, not through a link. Whether a socket is served
// is asked with a connection that never waits: a dead socket refuses it at
// once, a listener takes it at once or, with a full backlog, turns it away
// at once as well. A serving program sees that connection come and go.
PathEntry inspect(const QByteArray& path)
{
    struct stat status;
    if (::lstat(path.constData(), &status) != 0)
        return errno == ENOENT ? PathEntry::gone : PathEntry::other;
    if (!S_ISSOCK(status.st_mode))
        return PathEntry::other;
    sockaddr_un address;
    if (!toAddress(path, address))
        return PathEntry::servedSocket;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return PathEntry::servedSocket;
    const int result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(probe);
    if (result == 0)
        return PathEntry::servedSocket;
    if (error == ECONNREFUSED)
        return PathEntry::staleSocket;
    return error == ENOENT ? PathEntry::gone : PathEntry::servedSocket;
}

// A socket bound to `path`, listening, open to every local user; -1 with
// errno set when that fails. Binding fails on any entry that is there
// (EADDRINUSE) rather than replacing it, whatever came there since the path
// was looked at.
int listenAt(const QByteArray& path)
{
    sockaddr_un address;
    if (!toAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    if (::listen(descriptor, SOMAXCONN) != 0 || ::chmod(path.constData(), 0777) != 0) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(path.constData());
        errno = error;
        return -1;
    }
    return descriptor;
}

} // namespace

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
    // An empty name is refused as a listen under it would be, quietly.
    if (localName.isEmpty())
        return false;
    // Where a local socket of this name lies; clients find it there.
    const QString path = localName.startsWith(QLatin1Char('/'))
                             ? localName
                             : QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + localName;
    const QByteArray encodedPath = QFile::encodeName(path);
    int descriptor = listenAt(encodedPath);
    if (descriptor < 0 && errno == EADDRINUSE) {
        // Only a socket that nobody serves is taken over; another program's
        // socket and whatever else lies there stay as they are.
        switch (inspect(encodedPath)) {
        case PathEntry::other:
            qWarning("%s", qUtf8Printable(QStringLiteral("Named pipe '%1': '%2' is no socket, not listening")
                                              .arg(name, path)));
            return false;
        case PathEntry::servedSocket:
            qWarning("%s", qUtf8Printable(QStringLiteral("Named pipe '%1': '%2' is in use, not listening")
                                              .arg(name, path)));
            return false;
        case PathEntry::staleSocket:
            ::unlink(encodedPath.constData());
            break;
        case PathEntry::gone:
            break;
        }
        descriptor = listenAt(encodedPath);
    }
    auto cannotBind = [&](const QString& reason) {
        qWarning("%s", qUtf8Printable(QStringLiteral("Named pipe '%1': '%2' cannot be bound (%3), not listening")
                                          .arg(name, path, reason)));
        return false;
    };
    // A folder that does not exist, a path beyond a local socket's length, a
    // folder the user may not write to.
    if (descriptor < 0)
        return cannotBind(qt_error_string(errno));
    // One client at a time.
    server->setMaxPendingConnections(1);
    if (server->listen(descriptor))
        return true;
    ::close(descriptor);
    ::unlink(encodedPath.constData());
    return cannotBind(server->errorString());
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
