#ifndef NAMEDPIPESERVER_H
#define NAMEDPIPESERVER_H

#include "NamedPipeEnd.h"
#include "PlatformLocalSockets.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

class QFileSystemWatcher;
class QLocalServer;
class QLocalSocket;
class QTimer;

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
    // that nobody holds (a crashed run's) is replaced; any other entry (a
    // file, folder, link, FIFO or device) and a socket that another server
    // holds, or of which nothing can be told, stay as they are, with a
    // warning, and the server stays idle. The socket is looked at as the
    // file it is, whatever spelling of its path each server was given, and
    // never connected to (PlatformLocalSockets::look); a link to a served
    // socket, or its path with a trailing "/", is in use as well. A held
    // name is said to be in use at the next pass, unless takeOver comes
    // first. Programs that listen at once under one name never take each
    // other's file for a crashed run's (PlatformLocalSockets::listenAt).
    // False
    // when listening fails; an empty or over-long name fails without a
    // message.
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
    // Listens under the name of the last listen, which another server held
    // then, once that one lets go. The server that takes a moved or replaced
    // item's place thus goes on where the old one listened, and says
    // nothing of the name being in use meanwhile. A server of this program
    // lets go when it is deleted or listens elsewhere; one of another
    // program (an item moved from there) is waited for as long as a move
    // into another program waits for its answer
    // (AnswerWait), and the name still held then is
    // said to be in use. Nothing where the last listen did not find the
    // name held.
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
    // Watches the socket's folder for the name to be let go, within the
    // wait; endWait stops that.
    void waitForName();
    void endWait();

    QLocalServer* server;
    QLocalSocket* client = nullptr;
    // The name of the last listen, and the socket path while listening.
    QString name;
    QString listenedPath;
    // The socket made by that listen; its file is removed when it stops.
    PlatformLocalSockets::Listener listener;
    // The last listen found the name held: the line that says so, empty
    // otherwise.
    QString heldLine;
    // Whether this server waits to take the name over, and the server of
    // this program that waits for this one to let go.
    bool takingOver = false;
    QPointer<NamedPipeServer> successor;
    // While waiting for another program to let go.
    QFileSystemWatcher* nameWatch = nullptr;
    QTimer* waitLimit = nullptr;
};

#endif // NAMEDPIPESERVER_H
