#include "PlatformLocalSockets.h"

#include <QtGlobal>

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#if defined(Q_OS_LINUX)
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/sysmacros.h>
#endif

namespace {

bool toAddress(const QByteArray& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

#if defined(Q_OS_LINUX)
// Asks the kernel's socket list (sock_diag) for the Unix sockets that listen,
// with the device and inode of the file each is bound to: 1 when one is
// bound to the file `status` describes, 0 when none is, -1 when the list
// can not be had.
int listedListening(const struct stat& status)
{
    const int list = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (list < 0)
        return -1;
    struct
    {
        nlmsghdr header;
        unix_diag_req request;
    } ask;
    std::memset(&ask, 0, sizeof ask);
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    // TCP_LISTEN, the state a listening Unix socket is in.
    ask.request.udiag_states = 1u << 10;
    ask.request.udiag_show = UDIAG_SHOW_VFS;
    sockaddr_nl kernel;
    std::memset(&kernel, 0, sizeof kernel);
    kernel.nl_family = AF_NETLINK;
    if (::sendto(list, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
        ::close(list);
        return -1;
    }
    // The kernel gives the device as its own number (major in the bits
    // above 20), stat in the C library's encoding.
    const std::uint32_t wantedDevice =
        (std::uint32_t(major(status.st_dev)) << 20) | std::uint32_t(minor(status.st_dev));
    const std::uint32_t wantedInode = std::uint32_t(status.st_ino);
    alignas(nlmsghdr) char buffer[32768];
    // Stays -1 where the answer breaks off or reports an error.
    int found = -1;
    bool over = false;
    while (!over) {
        const ssize_t size = ::recv(list, buffer, sizeof buffer, 0);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            break;
        int left = int(size);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); !over && NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                found = 0;
                over = true;
                break;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                over = true;
                break;
            }
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY
                || header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg)))
                continue;
            auto* attribute = reinterpret_cast<rtattr*>(static_cast<char*>(NLMSG_DATA(header)) + sizeof(unix_diag_msg));
            int attributesLeft = int(header->nlmsg_len - NLMSG_LENGTH(sizeof(unix_diag_msg)));
            for (; RTA_OK(attribute, attributesLeft); attribute = RTA_NEXT(attribute, attributesLeft)) {
                if (attribute->rta_type != UNIX_DIAG_VFS || RTA_PAYLOAD(attribute) < sizeof(unix_diag_vfs))
                    continue;
                unix_diag_vfs file;
                std::memcpy(&file, RTA_DATA(attribute), sizeof file);
                if (file.udiag_vfs_ino == wantedInode && file.udiag_vfs_dev == wantedDevice) {
                    found = 1;
                    over = true;
                }
            }
        }
    }
    ::close(list);
    return found;
}
#endif

PlatformLocalSockets::FileId fileIdOf(const struct stat& status)
{
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

// What holds the socket file `status` describes, reached at `address`: a
// socket listed as listening on that very file, else what a datagram
// connect is answered. A datagram socket never reaches a stream server's
// queue: the kernel answers EPROTOTYPE for a bound stream socket, connects
// to a bound datagram one (which sees nothing of it), and refuses where
// nothing is bound.
PlatformLocalSockets::Look holderOf(const struct stat& status, const sockaddr_un* address)
{
    using Holder = PlatformLocalSockets::Holder;
    const PlatformLocalSockets::FileId file = fileIdOf(status);
#if defined(Q_OS_LINUX)
    if (listedListening(status) == 1)
        return {Holder::socket, 0, file};
#endif
    // Not listed (the list can not be read, or the socket is not listening
    // yet, or lives in another network namespace): the kernel looks the
    // file's socket up by its inode for a connect.
    if (!address)
        return {Holder::unknown, ENAMETOOLONG, file};
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return {Holder::unknown, errno, file};
    const int result = ::connect(probe, reinterpret_cast<const sockaddr*>(address), sizeof *address);
    const int error = errno;
    ::close(probe);
    if (result == 0 || error == EPROTOTYPE)
        return {Holder::socket, 0, file};
    if (error == ECONNREFUSED)
        return {Holder::nobody, 0, file};
    if (error == ENOENT)
        return {Holder::nothing, 0, {}};
    return {Holder::unknown, error, file};
}

} // namespace

PlatformLocalSockets::Look PlatformLocalSockets::look(const QByteArray& path)
{
    struct stat status;
    if (::lstat(path.constData(), &status) != 0)
        return {errno == ENOENT ? Holder::nothing : Holder::notASocket, errno, {}};
    if (!S_ISSOCK(status.st_mode))
        return {Holder::notASocket, 0, {}};
    sockaddr_un address;
    return holderOf(status, toAddress(path, address) ? &address : nullptr);
}

bool PlatformLocalSockets::servedBehind(const QByteArray& path)
{
    QByteArray target = path;
    while (target.size() > 1 && target.endsWith('/'))
        target.chop(1);
    // stat follows a link to its end.
    struct stat status;
    if (::stat(target.constData(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    sockaddr_un address;
    return holderOf(status, toAddress(target, address) ? &address : nullptr).holder == Holder::socket;
}

namespace {

// The folder of a socket path, opened to lock it and to name the files in
// it through its descriptor.
class SocketFolder
{
public:
    explicit SocketFolder(const QByteArray& folderPath)
        : path(folderPath)
    {
        descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#if defined(O_PATH)
        // A folder the user may write to and not list: it can neither be
        // locked nor listed, but still be bound in.
        if (descriptor < 0 && errno == EACCES)
            descriptor = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        else
            readable = descriptor >= 0;
#else
        readable = descriptor >= 0;
#endif
        error = descriptor < 0 ? errno : 0;
    }
    ~SocketFolder()
    {
        // Closing it ends the lock as well.
        if (descriptor >= 0)
            ::close(descriptor);
    }
    SocketFolder(const SocketFolder&) = delete;
    SocketFolder& operator=(const SocketFolder&) = delete;

    // Waits for the folder's lock, which programs of this kind hold while
    // they look at a name in it and bind it: for a few milliseconds at
    // most. A program that holds it for long (stopped, or another
    // program's lock on the folder) is not waited for beyond
    // PlatformLocalSockets::folderLockWaitMs: the name is then bound without
    // it, as it was before there was a lock. The GUI thread waits here, so
    // it sleeps between tries, each sleep twice the last: a dozen tries in
    // all, where a short sleep after each would spin.
    bool lock() const
    {
        if (!readable)
            return false;
        QElapsedTimer waited;
        waited.start();
        unsigned long pause = 250;
        for (;;) {
            if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return false;
            const qint64 left = PlatformLocalSockets::folderLockWaitMs * 1000LL - waited.nsecsElapsed() / 1000;
            if (left <= 0)
                return false;
            QThread::usleep(std::min<unsigned long>(pause, static_cast<unsigned long>(left)));
            pause *= 2;
        }
    }

    // Lets go of the lock, while the descriptor stays open.
    void unlock() const
    {
        if (readable)
            ::flock(descriptor, LOCK_UN);
    }

    // Hands the descriptor over to the caller, who closes it.
    int take()
    {
        return std::exchange(descriptor, -1);
    }

    // An address of the file `name` in the folder: by the folder's path
    // where that fits, else through the folder's descriptor. False where
    // neither fits.
    bool address(const QByteArray& name, sockaddr_un& result, bool* throughDescriptor = nullptr) const
    {
        if (throughDescriptor)
            *throughDescriptor = false;
        if (toAddress(path + (path.endsWith('/') ? "" : "/") + name, result))
            return true;
#if defined(Q_OS_LINUX)
        if (throughDescriptor)
            *throughDescriptor = true;
        return toAddress("/proc/self/fd/" + QByteArray::number(descriptor) + '/' + name, result);
#else
        return false;
#endif
    }

    // Removes what a killed program of this kind left in the folder: socket
    // files under private names to which no socket is bound, of a process
    // that no longer runs (or of one that has this process's id by now, as
    // this process binds none but in listenAt). A process that runs may be
    // binding its private name right now.
    void removeLeftovers() const
    {
        if (!readable)
            return;
        // Close-on-exec like every descriptor of the layer: a program
        // started meanwhile by another thread must not keep the folder.
        const int listing = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (listing < 0)
            return;
        DIR* entries = ::fdopendir(listing);
        if (!entries) {
            ::close(listing);
            return;
        }
        const pid_t self = ::getpid();
        while (const dirent* entry = ::readdir(entries)) {
            const QByteArray name(entry->d_name);
            const qint64 process = processOfPrivateName(name);
            if (process <= 0)
                continue;
            if (process != self && (::kill(pid_t(process), 0) == 0 || errno == EPERM))
                continue;
            struct stat status;
            if (::fstatat(descriptor, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISSOCK(status.st_mode))
                continue;
            sockaddr_un at;
            if (!address(name, at) || holderOf(status, &at).holder != PlatformLocalSockets::Holder::nobody)
                continue;
            // Only the file judged: another may have taken the name while
            // it was asked about.
            struct stat again;
            if (::fstatat(descriptor, name.constData(), &again, AT_SYMLINK_NOFOLLOW) == 0
                && fileIdOf(again) == fileIdOf(status))
                ::unlinkat(descriptor, name.constData(), 0);
        }
        ::closedir(entries);
    }

    // The process id a private name carries; 0 for any other name.
    static qint64 processOfPrivateName(const QByteArray& name)
    {
        if (!name.startsWith(".kv"))
            return 0;
        const QList<QByteArray> parts = name.mid(3).split('.');
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
            return 0;
        for (const QByteArray& part : parts) {
            for (const char c : part) {
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
                    return 0;
            }
        }
        bool ok = false;
        const qint64 process = parts[0].toLongLong(&ok, 36);
        return ok && process <= 0x7fffffff ? process : 0;
    }

    static QByteArray privateName()
    {
        static std::uint32_t count = 0;
        return ".kv" + QByteArray::number(qint64(::getpid()), 36) + '.' + QByteArray::number(++count, 36);
    }

    QByteArray path;
    int descriptor = -1;
    bool readable = false;
    int error = 0;
};

} // namespace

PlatformLocalSockets::Listener PlatformLocalSockets::listenAt(const QByteArray& path)
{
    Listener made;
    sockaddr_un pathAddress;
    if (!toAddress(path, pathAddress)) {
        made.error = ENAMETOOLONG;
        return made;
    }
    const int slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    SocketFolder folder(slash < 0 ? QByteArray(".") : path.left(slash == 0 ? 1 : slash));
    if (folder.descriptor < 0) {
        // A folder that does not exist, is no folder, may not be entered.
        made.error = folder.error;
        return made;
    }
    if (name.isEmpty()) {
        // A path ending in "/": the folder itself lies there.
        made.error = EADDRINUSE;
        made.found = look(path);
        return made;
    }
    const bool locked = folder.lock();
    folder.removeLeftovers();

    // Qt's local server removes the file under the name its socket was
    // bound to when it closes, whatever file lies there by then: another
    // server that took the name over meanwhile would lose its file. So the
    // socket is bound under a private name, and the file at the path goes
    // only as its owner removes it.
    const QByteArray bound = SocketFolder::privateName();
    sockaddr_un boundAddress;
    bool throughFolder = false;
    if (!folder.address(bound, boundAddress, &throughFolder)) {
        made.error = ENAMETOOLONG;
        return made;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        made.error = errno;
        return made;
    }
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&boundAddress), sizeof boundAddress) != 0) {
        made.error = errno;
        ::close(descriptor);
        return made;
    }
    struct stat status;
    if (::listen(descriptor, SOMAXCONN) != 0 || ::fchmodat(folder.descriptor, bound.constData(), 0777, 0) != 0
        || ::fstatat(folder.descriptor, bound.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        made.error = errno;
        ::unlinkat(folder.descriptor, bound.constData(), 0);
        ::close(descriptor);
        return made;
    }
    // The link fails where anything lies at the path. A crashed run's
    // socket file is removed, as the very file that was looked at, and the
    // link tried again; anything else stays. Under the folder's lock no
    // other program of this kind binds or removes here meanwhile; a few
    // turns allow for programs that take no lock.
    for (int turn = 0; turn < 4; ++turn) {
        if (::linkat(folder.descriptor, bound.constData(), folder.descriptor, name.constData(), 0) == 0) {
            made.error = 0;
            break;
        }
        made.error = errno == EEXIST ? EADDRINUSE : errno;
        if (made.error != EADDRINUSE)
            break;
        made.found = look(path);
        if (made.found.holder == Holder::nobody) {
            struct stat stale;
            if (::fstatat(folder.descriptor, name.constData(), &stale, AT_SYMLINK_NOFOLLOW) == 0
                && fileIdOf(stale) == made.found.file)
                ::unlinkat(folder.descriptor, name.constData(), 0);
        } else if (made.found.holder != Holder::nothing) {
            break;
        }
    }
    ::unlinkat(folder.descriptor, bound.constData(), 0);
    if (made.error != 0) {
        ::close(descriptor);
        return made;
    }
    made.descriptor = descriptor;
    made.file = fileIdOf(status);
    made.found = {};
    if (throughFolder) {
        // The socket's name is "/proc/self/fd/N/..." with this very number,
        // and Qt's server removes that name when it closes: N must lead to
        // this folder till then, not to whatever would reuse the number.
        // The lock goes now, the descriptor stays.
        if (locked)
            folder.unlock();
        made.folder = folder.take();
    }
    return made;
}

int PlatformLocalSockets::maxPathBytes()
{
    // sun_path ends with a zero byte.
    return int(sizeof(sockaddr_un::sun_path)) - 1;
}

void PlatformLocalSockets::removeSocketFile(const QByteArray& path, const FileId& file)
{
    struct stat status;
    if (file.inode != 0 && ::lstat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode)
        && fileIdOf(status) == file)
        ::unlink(path.constData());
}

void PlatformLocalSockets::closeListener(Listener& listener, const QByteArray& path)
{
    // The file first, while the socket still holds it.
    removeSocketFile(path, listener.file);
    if (listener.descriptor >= 0)
        ::close(listener.descriptor);
    listener.descriptor = -1;
    release(listener);
}

void PlatformLocalSockets::release(Listener& listener)
{
    if (listener.folder >= 0)
        ::close(listener.folder);
    listener.folder = -1;
}
