#ifndef NAMEDPIPESERVER_H
#define NAMEDPIPESERVER_H

#include "NamedPipeEnd.h"

#include <QByteArray>
#include <QPointer>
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
    bool isListening() const;
    // Listens under the name of the last listen where another server of this
    // program listens now, once that one stops (it is deleted or listens
    // elsewhere). The server that takes a moved or replaced item's place
    // thus goes on where the old one listened, and says nothing of the name
    // being in use meanwhile. Nothing where this program holds no server of
    // the name.
    void takeOver();

public slots:
    void onDataIn();
    void onNewConnection();

private:
    // Disconnects the client, which goes at the next pass of the event loop
    // (it may be the sender of the signal being handled).
    void dropClient();
    // Stops listening and hands the name to the server waiting to take it
    // over, if any.
    void stopListening();

    QLocalServer* server;
    QLocalSocket* client = nullptr;
    // The name of the last listen, and the socket path while listening.
    QString name;
    QString listenedPath;
    // A server of this program found the name served by another one of this
    // program: whether it waits to take it over, and the one that waits.
    bool takingOver = false;
    QPointer<NamedPipeServer> successor;
};

#endif // NAMEDPIPESERVER_H
