#include "NamedPipeServer.h"

#include "NamedPipeClient.h"

#include "AnswerWait.h"
#include "PlatformLocalSockets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <utility>

namespace {

// Where a local socket of this name lies; clients find it there.
QString socketPath(const QString& localName)
{
    return localName.startsWith(QLatin1Char('/')) ? localName
                                                  : QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + localName;
}

// "Named pipe 'name': 'path' <what>, not listening": the path where the
// name leads elsewhere, the name alone where it is the path.
QString notListening(const QString& name, const QString& path, const QString& what)
{
    const QString subject = path == name ? QStringLiteral("Named pipe '%1'").arg(name)
                                         : QStringLiteral("Named pipe '%1': '%2'").arg(name, path);
    return subject + QLatin1Char(' ') + what + QStringLiteral(", not listening");
}

// Why a socket could not be bound, in the words of the system, with the
// limit where the path is too long for any socket.
QString bindFailure(int error)
{
    if (error == ENAMETOOLONG)
        return QStringLiteral("%1: a socket path takes at most %2 bytes")
            .arg(qt_error_string(error))
            .arg(PlatformLocalSockets::maxPathBytes());
    return qt_error_string(error);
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
    endWait();
    name = pipeName;
    takingOver = false;
    heldLine.clear();
    const QString localName = NamedPipeClient::localName(name);
    // An empty name is refused as a listen under it would be, quietly.
    if (localName.isEmpty())
        return false;
    const QString path = socketPath(localName);
    const QByteArray encodedPath = QFile::encodeName(path);
    // A crashed run's socket under the name is replaced there; another
    // server's socket and whatever else lies there stay as they are.
    PlatformLocalSockets::Listener made = PlatformLocalSockets::listenAt(encodedPath);
    if (made.descriptor < 0) {
        PlatformLocalSockets::Holder holder =
            made.error == EADDRINUSE ? made.found.holder : PlatformLocalSockets::Holder::nothing;
        // Through a link, or before a trailing "/", a served socket holds
        // the name as surely.
        if (holder != PlatformLocalSockets::Holder::socket && PlatformLocalSockets::servedBehind(encodedPath))
            holder = PlatformLocalSockets::Holder::socket;
        // Where no served socket lies behind it, a path ending in "/" can
        // name no socket, whatever lies there.
        if (holder != PlatformLocalSockets::Holder::socket && path.endsWith(QLatin1Char('/'))) {
            qWarning("%s", qUtf8Printable(notListening(name, path, QStringLiteral("ends in '/', where a socket name "
                                                                                  "belongs"))));
            return false;
        }
        switch (holder) {
        case PlatformLocalSockets::Holder::notASocket:
            qWarning("%s", qUtf8Printable(notListening(name, path, QStringLiteral("is no socket"))));
            return false;
        case PlatformLocalSockets::Holder::socket:
        case PlatformLocalSockets::Holder::unknown:
            // The item may be taking the place of the one that holds the
            // name (a move, a replace, here or from another program), which
            // it tells right after it is made, and may listen once that one
            // lets go. A copy says at the next pass that it does not.
            heldLine = holder == PlatformLocalSockets::Holder::socket
                           ? notListening(name, path, QStringLiteral("is in use"))
                           : notListening(name, path, QStringLiteral("may be in use (%1)")
                                                          .arg(qt_error_string(made.found.error)));
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!takingOver && !server->isListening() && !heldLine.isEmpty())
                        qWarning("%s", qUtf8Printable(heldLine));
                },
                Qt::QueuedConnection);
            return false;
        case PlatformLocalSockets::Holder::nobody:
        case PlatformLocalSockets::Holder::nothing:
            break;
        }
    }
    auto cannotBind = [&](const QString& reason) {
        qWarning("%s", qUtf8Printable(notListening(name, path, QStringLiteral("cannot be bound (%1)").arg(reason))));
        return false;
    };
    // A folder that does not exist, a path beyond a local socket's length, a
    // folder the user may not write to.
    if (made.descriptor < 0)
        return cannotBind(bindFailure(made.error));
    // One client at a time.
    server->setMaxPendingConnections(1);
    if (server->listen(made.descriptor)) {
        listenedPath = path;
        listener = made;
        listeners().insert(path, this);
        return true;
    }
    PlatformLocalSockets::closeListener(made, encodedPath);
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
    if (server->isListening() || name.isEmpty() || heldLine.isEmpty())
        return;
    NamedPipeServer* holder = listeners().value(socketPath(NamedPipeClient::localName(name)));
    if (holder == this)
        return;
    takingOver = true;
    if (holder) {
        holder->successor = this;
        return;
    }
    // Held by another program, the one the item came from, which lets go
    // once it has learnt that the move was taken: the server listens as
    // soon as the socket file has gone, and says why not if it stays beyond
    // the wait for such an answer.
    waitForName();
}

void NamedPipeServer::waitForName()
{
    const QString path = socketPath(NamedPipeClient::localName(name));
    nameWatch = new QFileSystemWatcher(this);
    waitLimit = new QTimer(this);
    waitLimit->setSingleShot(true);
    const auto lookAgain = [this, path] {
        const PlatformLocalSockets::Holder holder = PlatformLocalSockets::look(QFile::encodeName(path)).holder;
        if (holder == PlatformLocalSockets::Holder::nothing || holder == PlatformLocalSockets::Holder::nobody)
            listen(name);
    };
    connect(nameWatch, &QFileSystemWatcher::directoryChanged, this, lookAgain);
    connect(waitLimit, &QTimer::timeout, this, [this] {
        endWait();
        takingOver = false;
        if (!heldLine.isEmpty())
            qWarning("%s", qUtf8Printable(heldLine));
    });
    // Where the folder can not be watched, it is looked at now and then.
    if (!nameWatch->addPath(QFileInfo(path).absolutePath())) {
        auto* poll = new QTimer(nameWatch);
        connect(poll, &QTimer::timeout, this, lookAgain);
        poll->start(50);
    }
    waitLimit->start(AnswerWait::milliseconds());
    // The name may have gone before the watch began.
    lookAgain();
}

void NamedPipeServer::endWait()
{
    // Either may be the sender of the signal being handled: they go at the
    // next pass, and nothing of theirs reaches this server any more.
    for (QObject* part : {static_cast<QObject*>(std::exchange(nameWatch, nullptr)),
                          static_cast<QObject*>(std::exchange(waitLimit, nullptr))}) {
        if (!part)
            continue;
        for (QObject* inner : part->findChildren<QObject*>())
            QObject::disconnect(inner, nullptr, this, nullptr);
        QObject::disconnect(part, nullptr, this, nullptr);
        part->deleteLater();
    }
}

void NamedPipeServer::stopListening()
{
    // The file goes first, while this server still listens on it: a server
    // waiting for the name (in another program, after a move) can only
    // bind its own file once this one is gone, and nothing removes the file
    // at the path on the socket's closing, so the new file stays whole.
    if (!listenedPath.isEmpty())
        PlatformLocalSockets::removeSocketFile(QFile::encodeName(listenedPath), listener.file);
    server->close();
    PlatformLocalSockets::release(listener);
    listener = {};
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
