#ifndef NAMEDPIPEEND_H
#define NAMEDPIPEEND_H

#include <QByteArray>
#include <QObject>
#include <QString>

// One end of a named pipe (a local socket) as the pipe items use it: opened
// under a name when asked, never again by itself, passing raw bytes both
// ways. Bytes that arrive leave through readyRead as one value per delivery.
class NamedPipeEnd : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Leaves what the end did before and opens it under `name` (the client
    // connects, the server listens); false when that fails at once.
    virtual bool open(const QString& name) = 0;
    // Writes all bytes or, when the pipe cannot take them, none: false.
    virtual bool write(const QByteArray& data) = 0;
    // Takes the bytes waiting from the peer: they do not reach readyRead.
    virtual QString readText() = 0;
    // Whether the pipe works: opening it under the same name again then
    // leaves it alone.
    virtual bool isWorking() const = 0;

signals:
    void readyRead(QByteArray data);
};

#endif // NAMEDPIPEEND_H
