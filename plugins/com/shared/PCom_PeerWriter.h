#ifndef PCOM_PEERWRITER_H
#define PCOM_PEERWRITER_H

#include <QObject>
#include <QString>

class QIODevice;

// The write side of one peer of a byte-stream port (a TCP connection, a
// serial device): every value goes into the device's queue whole or not at
// all, with at most maxPendingBytes unsent. A peer that stops reading thus
// neither makes memory grow nor gets a value cut short, which would shift
// every later value it reads.
//
// The values lost meanwhile are said in two lines on Qt's message log (so on
// standard error too), however long the loss lasts: one as the first value
// is lost, one with the total when the loss ends, because the peer has taken
// half of the queue again or the connection ends.
class PCom_PeerWriter : public QObject
{
    Q_OBJECT

public:
    // Bytes the device may hold unsent.
    static constexpr qint64 maxPendingBytes = 1024 * 1024;

    // Writes to the device, which must outlive every write (the writer's
    // end does not touch it). The lines start with the head (the port's
    // class name) and name the peer with the given words ("peer 127.0.0.1
    // port 5000", "device \"/dev/ttyUSB0\"").
    PCom_PeerWriter(QIODevice& device, const QString& head, const QString& peer);
    // A loss still going on is told with its total, as the connection ends.
    ~PCom_PeerWriter() override;

    PCom_PeerWriter(const PCom_PeerWriter&) = delete;
    PCom_PeerWriter& operator=(const PCom_PeerWriter&) = delete;

    // Queues the value whole: its length; 0 when the queue has no room for
    // it (the value is lost and counted); -1 when the device fails the
    // write (not counted: the caller says so).
    qint64 write(const char* data, int length);

    // Ends a loss still going on with its total and the reason given ("the
    // port closed"); nothing when none goes on.
    void endLoss(const QString& reason);

private:
    void onBytesWritten();

    QIODevice* device;
    const QString head;
    const QString peer;
    qint64 lostValues = 0;
    qint64 lostBytes = 0;
};

#endif // PCOM_PEERWRITER_H
