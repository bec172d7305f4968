/*
 * Runs socat to link two pseudo-terminals and holds the peer end open for the test. start() must
 * succeed before peerWrite() or peerRead() is used, as both work on the descriptor it opens.
 * kill() ends socat only; the descriptor stays open until the destructor.
 */
#include "PtyPair.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

PtyPair::PtyPair() = default;

PtyPair::~PtyPair()
{
    if (peerFd >= 0)
        ::close(peerFd);
    kill();
}

bool PtyPair::start()
{
    socat.setProgram(QStringLiteral("socat"));
    socat.setArguments({QStringLiteral("pty,raw,echo=0,link=%1").arg(portPath()),
                        QStringLiteral("pty,raw,echo=0,link=%1").arg(peerPath())});
    // socat keeps none of the test's own output channels: a test program
    // that dies without cleaning up then leaves no socat holding the pipe
    // its runner waits on.
    socat.setStandardOutputFile(QProcess::nullDevice());
    socat.setStandardErrorFile(QProcess::nullDevice());
    socat.start();
    if (!socat.waitForStarted(30000))
        return false;
    QElapsedTimer timer;
    timer.start();
    // A started process has not necessarily made its links yet, so both paths are polled before
    // the peer end is opened.
    while (!(QFileInfo::exists(portPath()) && QFileInfo::exists(peerPath()))) {
        if (timer.elapsed() > 30000 || socat.state() != QProcess::Running)
            return false;
        QThread::msleep(5);
    }
    peerFd = ::open(peerPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return peerFd >= 0;
}

void PtyPair::kill()
{
    // A test may have killed socat already; the destructor's call then does nothing.
    if (socat.state() == QProcess::NotRunning)
        return;
    socat.kill();
    socat.waitForFinished(30000);
}

qint64 PtyPair::peerWrite(const char* data, qint64 length)
{
    const ssize_t count = ::write(peerFd, data, size_t(length));
    // A full terminal and any other write error both come back as 0; a positive count may be less
    // than length.
    return count < 0 ? 0 : count;
}

QByteArray PtyPair::peerRead()
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(peerFd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        bytes.append(buffer, int(count));
    }
    return bytes;
}
