#include "PlatformFileLock.h"

#include "Platform.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

PlatformFileLock::~PlatformFileLock()
{
    close();
}

bool PlatformFileLock::open(const QString& path)
{
    close();
    Platform::ignoreBrokenPipes();
    fifoWithoutReader = false;
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK the open of a FIFO waits for a reader, and the
    // program with it.
    int opened;
    do
        opened = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        lastError = errno;
        struct stat status;
        fifoWithoutReader = lastError == ENXIO && ::stat(name.constData(), &status) == 0 && S_ISFIFO(status.st_mode);
        return false;
    }
    // A regular file is written as usual. A FIFO or a device stays
    // non-blocking: a reader that stops reading must never stop the writer
    // with it, who takes EAGAIN and decides itself how long to wait.
    struct stat status;
    const int flags = ::fcntl(opened, F_GETFL);
    if (::fstat(opened, &status) != 0 || flags < 0
        || (S_ISREG(status.st_mode) && ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        lastError = errno;
        ::close(opened);
        return false;
    }
    descriptor = opened;
    nonBlocking = !S_ISREG(status.st_mode);
    fifo = S_ISFIFO(status.st_mode);
    fileId.device = quint64(status.st_dev);
    fileId.inode = quint64(status.st_ino);
    lastError = 0;
    return true;
}

PlatformFileLock::Lock PlatformFileLock::lockAndEmpty()
{
    if (descriptor < 0) {
        lastError = EBADF;
        return Lock::failed;
    }
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        lastError = errno;
        return Lock::failed;
    }
    if (!S_ISREG(status.st_mode))
        return Lock::taken;
    int locked;
    do
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (errno == EWOULDBLOCK)
            return Lock::held;
        // Some network and user-space file systems keep no locks at all;
        // the file is still written, as it would be without this layer.
        if (errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS) {
            lastError = errno;
            return Lock::failed;
        }
    }
    if (::ftruncate(descriptor, 0) != 0) {
        lastError = errno;
        return Lock::failed;
    }
    return Lock::taken;
}

void PlatformFileLock::close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    fileId = FileId();
    nonBlocking = false;
    fifo = false;
}

QString PlatformFileLock::errorString() const
{
    if (fifoWithoutReader)
        return QStringLiteral("no program reads from this FIFO");
    return qt_error_string(lastError);
}
