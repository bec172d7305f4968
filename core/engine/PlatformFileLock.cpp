#include "PlatformFileLock.h"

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
    const QByteArray name = QFile::encodeName(path);
    int opened;
    do
        opened = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        lastError = errno;
        return false;
    }
    struct stat status;
    if (::fstat(opened, &status) != 0) {
        lastError = errno;
        ::close(opened);
        return false;
    }
    descriptor = opened;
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
}

QString PlatformFileLock::errorString() const
{
    return qt_error_string(lastError);
}
