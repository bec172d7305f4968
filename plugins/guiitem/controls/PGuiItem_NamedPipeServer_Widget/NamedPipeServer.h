#ifndef NAMEDPIPESERVER_H
#define NAMEDPIPESERVER_H

#include "NamedPipeEnd.h"

#include <QByteArray>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The server end of a named pipe (a local server): listens under a name for
// one client, then stops listening and serves that client alone until it is
// asked to listen again. Bytes pass both ways raw, as with NamedPipeClient.
//
// States: idle (neither listening nor serving), listening, serving one
// client; a client that left is still the one served, its writes dropped.
class NamedPipeServer : public NamedPipeEnd
{
    Q_OBJECT

public:
    explicit NamedPipeServer(QObject* parent = nullptr);
    ~NamedPipeServer() override;

    // Drops the client served, if any, and listens under `name` (Windows
    // pipe paths as NamedPipeClient::localName maps them), open to every
    // local user. Of what lies at the name's path already, only a socket
    // that nobody serves (a crashed run's) is replaced; any other entry (a
    // file, folder, link, FIFO or device) and a socket that another program
    // serves stay as they are, with a warning, and the server stays idle.
    // False when listening fails; an empty or over-long name fails without
    // a message.
    bool listen(const QString& name);
    // Listens as listen does.
    bool open(const QString& name) override { return listen(name); }
    bool write(const QByteArray& data) override;
    // Takes the bytes waiting from the client: they do not reach readyRead.
    QString readText() override;
    bool isConnected() const;
    // Listening, or serving a client still connected: setting the same name
    // again leaves such a pipe alone.
    bool isWorking() const override;

public slots:
    void onDataIn();
    void onNewConnection();

private:
    // Disconnects the client, which goes at the next pass of the event loop
    // (it may be the sender of the signal being handled).
    void dropClient();

    QLocalServer* server;
    QLocalSocket* client = nullptr;
};

#endif // NAMEDPIPESERVER_H
