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

    // Which file lies at a path, as the system tells files apart.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
    };

    struct Look
    {
        Holder holder = Holder::unknown;
        // Why nothing could be told (an errno value), for Holder::unknown.
        int error = 0;
        // The socket file looked at; zeros where there is none.
        FileId file;
    };

    // Looks at the entry at `path` itself, not through a link. A socket is
    // held when the system lists a socket listening on this very file
    // (compared by device and inode, whatever text its server bound), or
    // when the system finds a socket bound to the file at all: a datagram
    // connect, which no stream server ever accepts, is answered "wrong
    // type" by a bound stream socket and "refused" where none is bound.
    static Look look(const QByteArray& path);

    // Whether a socket that a server holds lies behind `path` though not at
    // it: where a link leads, or at the path without its trailing "/".
    // Such a name is in use as surely as the socket's own.
    static bool servedBehind(const QByteArray& path);

    // A stream socket listening under a path, open to every local user.
    struct Listener
    {
        // -1 where none was made.
        int descriptor = -1;
        // Its socket file at the path, which only removeSocketFile removes.
        FileId file;
        // Why none was made (an errno value). EADDRINUSE where something
        // lies at the path that is not a crashed run's socket: `found`
        // tells what.
        int error = 0;
        Look found;
        // The very descriptor of the folder that the socket was bound
        // through ("/proc/self/fd/N/..."), kept open till release (Qt's
        // local server removes its socket's bound name, that private name,
        // when it closes: N must lead to the same folder till then).
        int folder = -1;
    };

    // Listens under `path`, where nothing else is, or where a socket file
    // lies that nobody holds (a crashed run's, removed as the file it was
    // found to be). Programs that do so at once in one folder take turns,
    // by an advisory lock on the folder, from the look at the path to the
    // new file: no file of another server is ever taken for a crashed
    // run's. The socket is bound under a private name in the folder
    // (".kv" with the process id and a count, in base 36), linked to the
    // path (which fails where anything is there, as bind does) and unlinked
    // from the private name, so closing it, by Qt's local server too,
    // removes nothing at the path. Where the folder's path leaves no room
    // for a private name in a socket address, the socket is bound through
    // the folder's descriptor, which the listener keeps open until
    // released. Private names that a killed program left in
    // the folder go here too: a socket file of that pattern to which no
    // socket is bound, of a process that no longer runs. A path beyond a
    // socket address's length, which no client could reach, fails with
    // ENAMETOOLONG.
    static Listener listenAt(const QByteArray& path);

    // The longest path a socket can be bound to, in bytes.
    static int maxPathBytes();

    // How long listenAt waits for another program's lock on the folder
    // before it binds without it. Programs of this kind hold it for a few
    // milliseconds.
    static constexpr int folderLockWaitMs = 250;

    // Removes the socket file at `path` when it is still `file`: a server
    // that stops listening removes its own file, and nothing that came to
    // its path since.
    static void removeSocketFile(const QByteArray& path, const FileId& file);
    // Removes the file of a socket listenAt made, then closes it, where Qt
    // never came to take it over.
    static void closeListener(Listener& listener, const QByteArray& path);
    // Lets go of what the listener kept open, once its socket is closed.
    static void release(Listener& listener);
};

#endif // PLATFORMLOCALSOCKETS_H
