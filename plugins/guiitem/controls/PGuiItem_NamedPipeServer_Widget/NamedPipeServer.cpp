#include "NamedPipeServer.h"

#include "NamedPipeClient.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <utility>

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

// Whether the system lists a socket listening at the path, asked without
// connecting to it. A server that serves one client at a time takes any
// connection for its client and stops listening: a connection made only to
// ask would end it. False when the list can not be read.
bool listedAsListening(const QByteArray& path)
{
    // One line per socket: "Num RefCount Protocol Flags Type St Inode Path",
    // the flags in hex, 0x10000 on a socket that listens; the path is the
    // rest of the line and may hold spaces.
    constexpr unsigned acceptsConnections = 0x10000;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    table.readLine();
    while (!table.atEnd()) {
        QByteArray line = table.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        int position = 0;
        QByteArray flags;
        for (int field = 0; field < 7 && position < line.size(); ++field) {
            while (position < line.size() && line.at(position) == ' ')
                ++position;
            const int start = position;
            while (position < line.size() && line.at(position) != ' ')
                ++position;
            if (field == 3)
                flags = line.mid(start, position - start);
        }
        if (position >= line.size() || line.at(position) != ' ' || line.mid(position + 1) != path)
            continue;
        bool parsed = false;
        if ((flags.toUInt(&parsed, 16) & acceptsConnections) != 0 && parsed)
            return true;
    }
    return false;
}

// Looks at the entry itself, not through a link. A socket the system lists
// as listening is served. Else whether it is served is asked with a
// connection that never waits: a dead socket refuses it at once, a listener
// the list did not show (another network namespace) takes it at once or,
// with a full backlog, turns it away at once as well.
PathEntry inspect(const QByteArray& path)
{
    struct stat status;
    if (::lstat(path.constData(), &status) != 0)
        return errno == ENOENT ? PathEntry::gone : PathEntry::other;
    if (!S_ISSOCK(status.st_mode))
        return PathEntry::other;
    if (listedAsListening(path))
        return PathEntry::servedSocket;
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

// Where a local socket of this name lies; clients find it there.
QString socketPath(const QString& localName)
{
    return localName.startsWith(QLatin1Char('/')) ? localName
                                                  : QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + localName;
}

// The servers of this program that listen, by socket path.
QHash<QString, NamedPipeServer*>& listeners()
{
    static QHash<QString, NamedPipeServer*> table;
    return table;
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
    stopListening();
    if (client) {
        client->disconnect(this);
        client->disconnectFromServer();
        client = nullptr;
    }
}

bool NamedPipeServer::listen(const QString& pipeName)
{
    stopListening();
    dropClient();
    name = pipeName;
    takingOver = false;
    const QString localName = NamedPipeClient::localName(name);
    // An empty name is refused as a listen under it would be, quietly.
    if (localName.isEmpty())
        return false;
    const QString path = socketPath(localName);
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
        case PathEntry::servedSocket: {
            const QString line = QStringLiteral("Named pipe '%1': '%2' is in use, not listening").arg(name, path);
            if (!listeners().contains(path)) {
                qWarning("%s", qUtf8Printable(line));
                return false;
            }
            // Served by this program: the item may be taking the place of
            // the one that listens (a move, a replace), which it tells right
            // after it is made, and may listen by the next pass. A copy says
            // at the next pass that it does not.
            QMetaObject::invokeMethod(
                this,
                [this, line] {
                    if (!takingOver && !server->isListening())
                        qWarning("%s", qUtf8Printable(line));
                },
                Qt::QueuedConnection);
            return false;
        }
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
    if (server->listen(descriptor)) {
        listenedPath = path;
        listeners().insert(path, this);
        return true;
    }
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

bool NamedPipeServer::isListening() const
{
    return server->isListening();
}

void NamedPipeServer::takeOver()
{
    if (server->isListening() || name.isEmpty())
        return;
    // Held by another program (the item came from there), or by nobody: the
    // listen this server made when its name was set has said why not.
    NamedPipeServer* holder = listeners().value(socketPath(NamedPipeClient::localName(name)));
    if (!holder || holder == this)
        return;
    takingOver = true;
    holder->successor = this;
}

void NamedPipeServer::stopListening()
{
    server->close();
    if (listenedPath.isEmpty())
        return;
    if (listeners().value(listenedPath) == this)
        listeners().remove(listenedPath);
    listenedPath.clear();
    // The name is free now: the server waiting for it listens there.
    const QPointer<NamedPipeServer> next = std::exchange(successor, nullptr);
    if (next && next->takingOver)
        next->listen(next->name);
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
    // A server waiting to take the name over waits on till this one goes.
    const QPointer<NamedPipeServer> waiting = std::exchange(successor, nullptr);
    stopListening();
    successor = waiting;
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
