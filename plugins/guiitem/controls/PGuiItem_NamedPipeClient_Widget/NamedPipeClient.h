#ifndef NAMEDPIPECLIENT_H
#define NAMEDPIPECLIENT_H

#include "NamedPipeEnd.h"

#include <QByteArray>
#include <QString>

class QLocalSocket;

// The client end of a named pipe (a local socket): connects to the server of
// a name when asked, never again by itself, and passes raw bytes both ways.
// Bytes that arrive leave through readyRead as one value per delivery.
class NamedPipeClient : public NamedPipeEnd
{
    Q_OBJECT

public:
    // Output waiting for a peer that reads slowly or not at all is held up
    // to this; a value that would go beyond it is dropped as if the pipe
    // were not connected, so a stalled peer cannot exhaust memory.
    static constexpr qint64 maxWaitingOutput = 4 * 1024 * 1024;

    explicit NamedPipeClient(QObject* parent = nullptr);
    ~NamedPipeClient() override;

    // The name Qt's local sockets know a pipe by: a Windows pipe path
    // "\\.\pipe\x" (the prefix in any case) is "x", so that projects made on
    // Windows meet the same peer here; any other text is the name itself.
    static QString localName(const QString& pipeName);
    // Writes all bytes while the socket is connected and the output waiting
    // stays within maxWaitingOutput; false, writing nothing, otherwise.
    static bool writeLimited(QLocalSocket& socket, const QByteArray& data);
    // Every byte the connected socket holds, as UTF-8 text up to the first
    // zero byte; empty when it is not connected.
    static QString takeText(QLocalSocket& socket);

    // Leaves the current connection, whatever its state, then starts
    // connecting to the server of `name` (none for an empty name). A server
    // that does not answer is not reported and not tried again.
    void connectToServer(const QString& name);
    // Connects as connectToServer does; false only for an empty name.
    bool open(const QString& name) override;
    bool write(const QByteArray& data) override;
    // Takes the bytes waiting in the socket: they do not reach readyRead.
    QString readText() override;
    bool isConnected() const;
    // Connected or still connecting: setting the same name again leaves such
    // a pipe alone.
    bool isWorking() const override;

public slots:
    void onDataIn();
    void onNewConnection();

private:
    QLocalSocket* socket;
};

#endif // NAMEDPIPECLIENT_H
