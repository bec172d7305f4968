#ifndef PLATFORMLOCALSOCKETS_H
#define PLATFORMLOCALSOCKETS_H

#include "qvkavrio_export.h"

#include <QByteArray>
#include <QtGlobal>

// The part of the platform layer that binds local (Unix domain) sockets to a
// path and tells what holds the file at such a path, for the named-pipe
// server. The file is asked about as itself (its device and inode), never by
// the text of its path, and never with a connection that a server could
// take for a client: a server that serves one client at a time would take
// such a connection as its client and stop listening.
class QVKAVRIO_EXPORT PlatformLocalSockets
{
public:
    // What lies at a socket path.
    enum class Holder
    {
        // Nothing.
        nothing,
        // A file, folder, link, FIFO or device: the user's, never ours to
        // remove.
        notASocket,
        // A socket file that no socket is bound to: a run that ended without
        // removing it left it behind.
        nobody,
        // A socket file that a socket is bound to (listening or about to):
        // another server holds the name.
        socket,
        // A socket file of which nothing could be told: taken as held.
        unknown
    };

    struct Look
    {
        Holder holder = Holder::unknown;
        // Why nothing could be told (an errno value), for Holder::unknown.
        int error = 0;
    };

    // Looks at the entry at `path` itself, not through a link. A socket is
    // held when the system lists a socket listening on this very file
    // (compared by device and inode, whatever text its server bound), or
    // when the system finds a socket bound to the file at all: a datagram
    // connect, which no stream server ever accepts, is answered "wrong
    // type" by a bound stream socket and "refused" where none is bound.
    static Look look(const QByteArray& path);

    // A stream socket bound to `path`, listening, open to every local user;
    // -1 with errno set when that fails. Binding fails on any entry that is
    // there (EADDRINUSE) rather than replacing it, whatever came there since
    // the path was looked at. The file at the path is never removed by the
    // socket's closing (nor by a QLocalServer that listens on it): only
    // removeSocketFile removes it, which its server does while it still
    // listens, so that it can only ever remove its own file.
    static int listenAt(const QByteArray& path);

    // Which file lies at a path, as the system tells files apart.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
    };
    // The socket file at `path`; zeros where there is none.
    static FileId socketFile(const QByteArray& path);

    // Removes the socket file at `path` that nobody holds.
    static void removeSocketFile(const QByteArray& path);
    // Removes the socket file at `path` when it is still `file`: a server
    // that stops listening removes its own file, and nothing that came to
    // its path since.
    static void removeSocketFile(const QByteArray& path, const FileId& file);
    // Removes the file of a socket listenAt made, then closes it, where Qt
    // never came to take it over.
    static void closeListener(int descriptor, const QByteArray& path);
};

#endif // PLATFORMLOCALSOCKETS_H
