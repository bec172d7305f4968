#ifndef PTYPAIR_H
#define PTYPAIR_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Two linked pseudo-terminals made by a socat process: what is written to
// one end is read at the other, raw, without echo. The port under test opens
// portPath(); the test plays the target on peerPath() through a
// non-blocking file descriptor. Killing socat is a peer that goes away.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();

    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Starts socat and waits for both links; false when it did not come up.
    bool start();
    // Kills socat at once, as a pulled cable would.
    void kill();

    QString portPath() const { return dir.filePath(QStringLiteral("port")); }
    QString peerPath() const { return dir.filePath(QStringLiteral("peer")); }

    // The peer end, non-blocking: writes what it can now (the count, 0 when
    // full) and reads what waits now (empty when nothing does).
    qint64 peerWrite(const char* data, qint64 length);
    QByteArray peerRead();

private:
    QTemporaryDir dir;
    QProcess socat;
    int peerFd = -1;
};

#endif // PTYPAIR_H
