#ifndef PLATFORMFILELOCK_H
#define PLATFORMFILELOCK_H

#include "qvkavrio_export.h"

#include <QString>
#include <QtGlobal>

// The part of the platform layer that opens a file for one writer among
// programs: the file is opened without emptying it, an advisory lock
// (flock) is taken on the open file, and only then is it emptied, so that a
// second program asking alike finds the lock and leaves the file alone. The
// lock belongs to the open file: it lasts as long as the descriptor, goes
// with its last close (also when the program ends in any way), and is not
// handed to programs this one starts.
class QVKAVRIO_EXPORT PlatformFileLock
{
public:
    // Which file is open, as the system tells files apart: the same file
    // under any name, link or spelling, also after a rename.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
        bool operator!=(const FileId& other) const { return !(*this == other); }
        bool isNull() const { return device == 0 && inode == 0; }
    };

    enum class Lock
    {
        // The lock is this open file's and the file is empty. A file system
        // that keeps no locks lets the file be written unlocked.
        taken,
        // Another open of the file holds the lock: another program writes it.
        held,
        // Locking or emptying failed; error() tells why.
        failed
    };

    PlatformFileLock() = default;
    // Closes the file when it was not handed on.
    ~PlatformFileLock();

    PlatformFileLock(const PlatformFileLock&) = delete;
    PlatformFileLock& operator=(const PlatformFileLock&) = delete;

    // Opens `path` for writing: created when missing, never emptied here.
    // False, with error() set, when it cannot be opened. Never waits: a
    // FIFO that no program reads from is refused at once (ENXIO, "no
    // program reads from this FIFO"), where a plain open would block until
    // a reader came. A regular file is then written as usual; a FIFO or a
    // device stays non-blocking (isNonBlocking): a write it cannot take now
    // fails with EAGAIN instead of waiting for a reader that may never read
    // again. A write into a pipe whose reader has gone fails with EPIPE and
    // ends nothing (Platform::ignoreBrokenPipes).
    bool open(const QString& path);
    // The open file is no regular file and its writes never wait.
    bool isNonBlocking() const { return nonBlocking; }
    // The open file is a FIFO.
    bool isFifo() const { return fifo; }
    // The open file; zeros when none is open.
    FileId file() const { return fileId; }
    // Takes the lock without waiting and, once it is taken, empties the
    // file. Only a regular file is locked and emptied: a device or a pipe
    // keeps no contents to protect and is taken as it is.
    Lock lockAndEmpty();
    // The open file's descriptor; -1 when none is open.
    int handle() const { return descriptor; }
    // Forgets the descriptor once a QFile has taken it over and closes it:
    // the lock goes with that close. file() still names the file.
    void release() { descriptor = -1; }
    // Closes the file when it was not handed on.
    void close();

    // The errno value of the last failure, and its text.
    int error() const { return lastError; }
    QString errorString() const;

private:
    int descriptor = -1;
    FileId fileId;
    int lastError = 0;
    bool nonBlocking = false;
    bool fifo = false;
    // The last failure was a FIFO without a reader.
    bool fifoWithoutReader = false;
};

#endif // PLATFORMFILELOCK_H
