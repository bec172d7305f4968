/*
 * Generates numbered values, writes them through a port and keeps account of what was taken and
 * what was refused, from which it builds the log lines a test expects. The counts run on over
 * several calls of writeUntilRefused(), and so do the value numbers.
 */
#include "WrittenValues.h"

#include "Plugin_Com_Port.h"

#include <QCoreApplication>

QByteArray WrittenValues::value(int index)
{
    const QByteArray head = '<' + QByteArray::number(index) + ':';
    // Index 0 gives 1000 bytes and index 1 gives 1000 + 7919 % 4999 = 3920: "<1:", 3916 times 'b'
    // and ">".
    const int length = 1000 + int((qint64(index) * 7919) % 4999);
    QByteArray bytes = head + QByteArray(length - head.size() - 1, char('a' + index % 26));
    bytes += '>';
    return bytes;
}

bool WrittenValues::writeUntilRefused(Plugin_Com_Port* port, int refusals)
{
    // Far more than the system's buffers and the port's queue hold together.
    const int maxValues = next + 100000;
    // The count includes refusals of earlier calls: after a call with 1, a call with 3 waits for
    // two more.
    while (refusedValues < refusals) {
        if (next >= maxValues) {
            failure = QStringLiteral("only %1 of %2 values refused").arg(refusedValues).arg(refusals);
            return false;
        }
        // A refused value uses up its number too and is not tried again, so the numbers in `taken`
        // can have gaps.
        const QByteArray bytes = value(next++);
        const int written = port->writeRawData(bytes.constData(), bytes.size());
        if (written == bytes.size()) {
            taken += bytes;
        } else if (written == 0) {
            if (refusedValues == 0)
                firstRefusedLength = bytes.size();
            ++refusedValues;
            refusedBytes += bytes.size();
        } else {
            // next has already moved on, so next - 1 is the value just written.
            failure = QStringLiteral("value %1 of %2 bytes: the write returned %3")
                          .arg(next - 1)
                          .arg(bytes.size())
                          .arg(written);
            return false;
        }
        QCoreApplication::processEvents();
    }
    return true;
}

QString WrittenValues::startLine(const QString& head, const QString& peer) const
{
    return QStringLiteral("%1: %2 byte could not be send: %3 takes no more data; values are dropped until it reads "
                          "again")
        .arg(head, QString::number(firstRefusedLength), peer);
}

QString WrittenValues::endLine(const QString& head, const QString& peer, const QString& reason) const
{
    return QStringLiteral("%1: %2 values, %3 byte in all could not be send to %4; %5")
        .arg(head, QString::number(refusedValues), QString::number(refusedBytes), peer, reason);
}

QStringList lossLines(const QStringList& lines)
{
    return lines.filter(QStringLiteral("could not be send"));
}
