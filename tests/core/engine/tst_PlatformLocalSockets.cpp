// The sockets the named-pipe server listens on: bound through a long
// folder's own descriptor, which is kept for the server's life; the folder's
// lock waited for without spinning; a crashed run's private names removed
// through a close-on-exec descriptor and only as the very file judged.
#include "PlatformLocalSockets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs once after each connect to a socket address whose path ends in
// `connectSuffix`: how a test steps in while the layer asks a socket file
// who holds it.
QByteArray connectSuffix;
std::function<void()> afterConnect;

} // namespace

// Every connect of this program passes here, and on to the system's: the
// program exports it, so the core library's calls come here as well.
extern "C" __attribute__((visibility("default"))) int connect(int descriptor, const sockaddr* address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
    const int result = next(descriptor, address, length);
    const int error = errno;
    if (afterConnect && address && address->sa_family == AF_UNIX) {
        const auto* local = reinterpret_cast<const sockaddr_un*>(address);
        if (QByteArray(local->sun_path).endsWith(connectSuffix)) {
            const std::function<void()> step = std::move(afterConnect);
            afterConnect = nullptr;
            step();
        }
    }
    errno = error;
    return result;
}

namespace {

struct stat statusOf(const QByteArray& path)
{
    struct stat status;
    std::memset(&status, 0, sizeof status);
    ::lstat(path.constData(), &status);
    return status;
}

// A socket file at `path` that no socket is bound to any more, as a run
// that was killed leaves it.
bool leaveSocketFile(const QByteArray& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (descriptor < 0 || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound;
}

// The private name a run of process `process` gives its first socket.
QByteArray privateName(qint64 process)
{
    return ".kv" + QByteArray::number(process, 36) + ".1";
}

// The id of a process that has ended.
qint64 endedProcess()
{
    QProcess child;
    child.start(QStringLiteral("true"), QStringList());
    const qint64 id = child.processId();
    child.waitForFinished(60000);
    return id;
}

} // namespace

// A folder too long for a socket address is bound through its descriptor
// ("/proc/self/fd/N/..."): N stays that very folder till the listener is
// released, so Qt's close of the server, which removes the bound name
// through N, never reaches into a folder that took the number over.
TEST(PlatformLocalSockets, KeepsTheDescriptorItsSocketWasBoundThrough)
{
    // A folder of 100 bytes: its socket path fits an address, a private
    // name beside it does not.
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const int baseLength = QFile::encodeName(base.path()).size();
    ASSERT_LT(baseLength, 90);
    const QString longFolder = base.filePath(QString(100 - baseLength - 1, QLatin1Char('f')));
    ASSERT_TRUE(QDir().mkdir(longFolder));
    const QByteArray path = QFile::encodeName(longFolder + QStringLiteral("/p"));

    PlatformLocalSockets::Listener listener = PlatformLocalSockets::listenAt(path);
    ASSERT_GE(listener.descriptor, 0) << std::strerror(listener.error);
    sockaddr_un bound;
    socklen_t length = sizeof bound;
    ASSERT_EQ(::getsockname(listener.descriptor, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const QByteArray boundPath(bound.sun_path);
    ASSERT_TRUE(boundPath.startsWith("/proc/self/fd/")) << boundPath.constData();
    const QList<QByteArray> parts = boundPath.mid(14).split('/');
    ASSERT_EQ(parts.size(), 2);
    const int number = parts[0].toInt();

    // The number names the long folder, and is the one the listener keeps.
    EXPECT_EQ(listener.folder, number);
    struct stat folderStatus;
    ASSERT_EQ(::fstat(number, &folderStatus), 0);
    EXPECT_EQ(folderStatus.st_ino, statusOf(QFile::encodeName(longFolder)).st_ino);

    // A folder opened now at the lowest free number from N on, with a file
    // under the socket's private name, is left alone by the close.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const int opened = ::open(QFile::encodeName(other.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    const int reusing = ::fcntl(opened, F_DUPFD_CLOEXEC, number);
    ::close(opened);
    ASSERT_GE(reusing, 0);
    const QByteArray decoy = QFile::encodeName(other.filePath(QString::fromLatin1(parts[1])));
    {
        QFile file(QString::fromLocal8Bit(decoy));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        QLocalServer server;
        ASSERT_TRUE(server.listen(qintptr(listener.descriptor)));
        server.close();
    }
    EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(decoy)));
    ::close(reusing);
    PlatformLocalSockets::removeSocketFile(path, listener.file);
    PlatformLocalSockets::release(listener);
    EXPECT_EQ(listener.folder, -1);
}

// While another program holds the folder's lock, a listen sleeps between
// its tries, a few times in all, and then binds without it: the GUI thread
// that listens neither spins nor hangs. Counted in the thread's voluntary
// context switches, one per sleep, which a loaded machine does not change.
TEST(PlatformLocalSockets, WaitsForTheFolderLockWithoutSpinning)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const int holder = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("pipe")));
    rusage before;
    rusage after;
    ::getrusage(RUSAGE_THREAD, &before);
    PlatformLocalSockets::Listener listener = PlatformLocalSockets::listenAt(path);
    ::getrusage(RUSAGE_THREAD, &after);
    ::close(holder);

    EXPECT_GE(listener.descriptor, 0) << std::strerror(listener.error);
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 100);
    PlatformLocalSockets::closeListener(listener, path);
}

// A crashed run's private name is removed while the folder is listed through
// a close-on-exec descriptor, and only when the file there is still the one
// judged: a file that took the name meanwhile stays.
TEST(PlatformLocalSockets, LeftoversGoOnlyAsTheFileJudged)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray folderPath = QFile::encodeName(folder.path());
    const QByteArray leftover = privateName(endedProcess());
    const QByteArray leftoverPath = folderPath + '/' + leftover;
    const QByteArray newcomerPath = folderPath + "/newcomer";
    ASSERT_TRUE(leaveSocketFile(leftoverPath));
    ASSERT_TRUE(leaveSocketFile(newcomerPath));
    const ino_t newcomer = statusOf(newcomerPath).st_ino;
    const ino_t folderInode = statusOf(folderPath).st_ino;

    // Asked who holds the leftover, the layer finds nobody; right then
    // another file takes its name, and every descriptor of the folder is
    // looked at.
    QStringList inheritable;
    bool asked = false;
    connectSuffix = '/' + leftover;
    afterConnect = [&] {
        asked = true;
        ASSERT_EQ(::rename(newcomerPath.constData(), leftoverPath.constData()), 0);
        DIR* descriptors = ::opendir("/proc/self/fd");
        ASSERT_NE(descriptors, nullptr);
        while (const dirent* entry = ::readdir(descriptors)) {
            const int number = std::atoi(entry->d_name);
            struct stat status;
            if (entry->d_name[0] == '.' || number == ::dirfd(descriptors) || ::fstat(number, &status) != 0)
                continue;
            if (S_ISDIR(status.st_mode) && status.st_ino == folderInode && !(::fcntl(number, F_GETFD) & FD_CLOEXEC))
                inheritable << QString::number(number);
        }
        ::closedir(descriptors);
    };
    const QByteArray path = folderPath + "/pipe";
    PlatformLocalSockets::Listener listener = PlatformLocalSockets::listenAt(path);
    afterConnect = nullptr;
    ASSERT_GE(listener.descriptor, 0) << std::strerror(listener.error);
    PlatformLocalSockets::closeListener(listener, path);

    EXPECT_TRUE(asked);
    EXPECT_TRUE(inheritable.isEmpty()) << inheritable.join(' ').toStdString();
    EXPECT_EQ(statusOf(leftoverPath).st_ino, newcomer);
    EXPECT_TRUE(S_ISSOCK(statusOf(leftoverPath).st_mode));

    // Once nothing steps in, the leftover goes.
    PlatformLocalSockets::Listener again = PlatformLocalSockets::listenAt(path);
    ASSERT_GE(again.descriptor, 0) << std::strerror(again.error);
    PlatformLocalSockets::closeListener(again, path);
    EXPECT_NE(::access(leftoverPath.constData(), F_OK), 0);
}
