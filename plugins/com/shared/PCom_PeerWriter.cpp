#include "PCom_PeerWriter.h"

#include <QDebug>
#include <QIODevice>

PCom_PeerWriter::PCom_PeerWriter(QIODevice& device, const QString& head, const QString& peer)
    : device(&device)
    , head(head)
    , peer(peer)
{
    connect(&device, &QIODevice::bytesWritten, this, &PCom_PeerWriter::onBytesWritten);
}

PCom_PeerWriter::~PCom_PeerWriter()
{
    endLoss(QStringLiteral("the connection ended"));
}

qint64 PCom_PeerWriter::write(const char* data, int length)
{
    // Hot path: one look at the queue, then the write as it was.
    if (device->bytesToWrite() + length <= maxPendingBytes)
        return device->write(data, length);
    if (lostValues == 0)
        qCritical().noquote() << QStringLiteral("%1: %2 byte could not be send: %3 takes no more data; values are "
                                                "dropped until it reads again")
                                     .arg(head, QString::number(length), peer);
    ++lostValues;
    lostBytes += length;
    return 0;
}

void PCom_PeerWriter::endLoss(const QString& reason)
{
    if (lostValues == 0)
        return;
    qCritical().noquote() << QStringLiteral("%1: %2 %3, %4 byte in all could not be send to %5; %6")
                                 .arg(head, QString::number(lostValues),
                                      lostValues == 1 ? QStringLiteral("value") : QStringLiteral("values"),
                                      QString::number(lostBytes), peer, reason);
    lostValues = 0;
    lostBytes = 0;
}

void PCom_PeerWriter::onBytesWritten()
{
    // A peer that reads slowly keeps the queue nearly full and takes a value
    // now and then: that is one loss, not a pair of lines for every value
    // that fits. It ends once the peer has taken half of the queue.
    if (lostValues > 0 && device->bytesToWrite() <= maxPendingBytes / 2)
        endLoss(QStringLiteral("it reads again"));
}
