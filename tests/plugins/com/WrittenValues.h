#ifndef WRITTENVALUES_H
#define WRITTENVALUES_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class Plugin_Com_Port;

// Values a test writes through a port to a peer that stops reading, each of
// its own length and content, with what the port did with each: taken whole
// (queued, to reach the peer in order) or refused whole. A value the port
// cuts short, or a write that fails, ends the writing.
class WrittenValues
{
public:
    // Value number `index`: "<index:", filler, ">", 1000 to 5998 bytes long,
    // so that no count of them fills the queue exactly.
    static QByteArray value(int index);

    // Writes value after value, letting the event loop run after each, until
    // the port has refused `refusals` of them. False when a write took part
    // of a value or failed, or when a generous count of values went by
    // without that many refusals.
    bool writeUntilRefused(Plugin_Com_Port* port, int refusals);

    // The line that starts a loss and the one that ends it, as the port with
    // the given head says them for these refusals.
    QString startLine(const QString& head, const QString& peer) const;
    QString endLine(const QString& head, const QString& peer, const QString& reason) const;

    // Every value taken, in order: what the peer reads in the end.
    QByteArray taken;
    int refusedValues = 0;
    qint64 refusedBytes = 0;
    int firstRefusedLength = 0;
    QString failure;

private:
    int next = 0;
};

// The lines of lost data among the given lines.
QStringList lossLines(const QStringList& lines);

#endif // WRITTENVALUES_H
