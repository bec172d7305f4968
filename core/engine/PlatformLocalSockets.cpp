#include "PlatformLocalSockets.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <cstring>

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

} // namespace

PlatformLocalSockets::Look PlatformLocalSockets::look(const QByteArray& path)
{
    struct stat status;
    if (::lstat(path.constData(), &status) != 0)
        return {errno == ENOENT ? Holder::nothing : Holder::notASocket, errno};
    if (!S_ISSOCK(status.st_mode))
        return {Holder::notASocket, 0};
#if defined(Q_OS_LINUX)
    if (listedListening(status) == 1)
        return {Holder::socket, 0};
#endif
    // Not listed (the list can not be read, or the socket is not listening
    // yet, or lives in another network namespace): the kernel looks the
    // file's socket up by its inode for a connect. A datagram socket never
    // reaches a stream server's queue: the kernel answers EPROTOTYPE for a
    // bound stream socket, connects to a bound datagram one (which sees
    // nothing of it), and refuses where nothing is bound.
    sockaddr_un address;
    if (!toAddress(path, address))
        return {Holder::unknown, ENAMETOOLONG};
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return {Holder::unknown, errno};
    const int result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(probe);
    if (result == 0 || error == EPROTOTYPE)
        return {Holder::socket, 0};
    if (error == ECONNREFUSED)
        return {Holder::nobody, 0};
    if (error == ENOENT)
        return {Holder::nothing, 0};
    return {Holder::unknown, error};
}

namespace {

// A stream socket bound to `address`, listening, open to every local user;
// -1 with errno set when that fails.
int bindAndListen(const QByteArray& path, const sockaddr_un& address)
{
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

// A name in the socket's folder that nothing else uses: ".kv" and the
// process and a count, short enough to fit wherever the path itself does
// in most cases. Empty when it would not fit.
QByteArray privateName(const QByteArray& path)
{
    static std::uint32_t count = 0;
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(slash == 0 ? 1 : slash);
    const QByteArray name = folder + (folder.endsWith('/') ? "" : "/") + ".kv"
                            + QByteArray::number(qint64(::getpid()), 36) + '.' + QByteArray::number(++count, 36);
    return size_t(name.size()) < sizeof(sockaddr_un::sun_path) ? name : QByteArray();
}

} // namespace

int PlatformLocalSockets::listenAt(const QByteArray& path)
{
    sockaddr_un address;
    if (!toAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Qt's local server removes the file under the name its socket was
    // bound to when it closes, whatever file lies there by then: another
    // server that took the name over meanwhile would lose its file. So the
    // socket is bound under a private name and the file is then linked to
    // the path (which fails, as bind does, where anything is there) and
    // unlinked from the private name: the server's own removal finds
    // nothing, and the file at the path goes only as the owner removes it.
    const QByteArray bound = privateName(path);
    sockaddr_un boundAddress;
    if (bound.isEmpty() || !toAddress(bound, boundAddress))
        return bindAndListen(path, address);
    const int descriptor = bindAndListen(bound, boundAddress);
    if (descriptor < 0)
        return -1;
    const int linked = ::link(bound.constData(), path.constData());
    const int error = errno;
    ::unlink(bound.constData());
    if (linked != 0) {
        ::close(descriptor);
        errno = error == EEXIST ? EADDRINUSE : error;
        return -1;
    }
    return descriptor;
}

PlatformLocalSockets::FileId PlatformLocalSockets::socketFile(const QByteArray& path)
{
    struct stat status;
    if (::lstat(path.constData(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return {};
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

void PlatformLocalSockets::removeSocketFile(const QByteArray& path)
{
    ::unlink(path.constData());
}

void PlatformLocalSockets::removeSocketFile(const QByteArray& path, const FileId& file)
{
    if (file.inode != 0 && socketFile(path) == file)
        ::unlink(path.constData());
}

void PlatformLocalSockets::closeListener(int descriptor, const QByteArray& path)
{
    // The file first, while the socket still holds it: it can be no other's.
    ::unlink(path.constData());
    ::close(descriptor);
}
