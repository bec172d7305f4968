// The named-pipe client and server items against real peers: local servers
// and sockets of unique names. The items sit on the char signal "text" both
// ways (an item never hears its own writes), so what a peer sends shows in
// the recorder and what the test writes to "text" goes to the peer. Covered:
// bytes both ways, values before the connection, the one client a server
// serves, Windows pipe names, stale socket files and what else may lie under
// a server's name (the user's entries, another program's socket), what
// setting the same name does in each pipe state, the name in the export,
// peers that leave at once or stop reading, and receivers that delete the
// item.
#include "AnswerWait.h"
#include "ControlsFixture.h"

#include "KavrioProperty.h"
#include "PluginInterface_GuiItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "QtPrinters.h"
#include "SignalFixtures.h"
#include "Version.h"
#include "WaitLimits.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString clientKind = QStringLiteral("namedPipeClient");
const QString serverKind = QStringLiteral("namedPipeServer");
const QString keyPipeName = QStringLiteral("pipe-name");
constexpr int maxWaitingOutput = 4 * 1024 * 1024;

// A server's line for a name it does not listen under: the path is named
// once, after the name only where the two differ.
QString notListening(const QString& name, const QString& path, const QString& what)
{
    return (path == name ? QStringLiteral("Named pipe '%1'").arg(name)
                         : QStringLiteral("Named pipe '%1': '%2'").arg(name, path))
        + QLatin1Char(' ') + what + QStringLiteral(", not listening");
}

QString uniqueName()
{
    return QStringLiteral("kavrio-pipe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Every byte value once.
QByteArray allByteValues()
{
    QByteArray bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

// A mebibyte that repeats no short pattern.
QByteArray mebibyte()
{
    QByteArray bytes(1024 * 1024, '\0');
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 16);
    }
    return bytes;
}

// The other program: a server of the pipe's name for a client item, a
// client for a server item; `received` collects what it read.
struct Peer
{
    std::unique_ptr<QLocalServer> server;
    std::unique_ptr<QLocalSocket> socket;
    QByteArray received;
};

class NamedPipeItem : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        ASSERT_TRUE(recorder.attach(signal("text")));
    }

    Plugin_GuiItem_Widget* pipeItem(const QString& kind)
    {
        Plugin_GuiItem_Widget* item = create(kind);
        bind(item, "text", "text");
        return item;
    }

    // The item's connected end of the pipe: its own socket, or the client
    // its server serves; null while there is none.
    static QLocalSocket* itemSocket(Plugin_GuiItem_Widget* item)
    {
        for (QLocalSocket* socket : item->findChildren<QLocalSocket*>()) {
            if (socket->state() == QLocalSocket::ConnectedState)
                return socket;
        }
        return nullptr;
    }

    static bool listenPeer(Peer& peer, const QString& name)
    {
        peer.server = std::make_unique<QLocalServer>();
        return peer.server->listen(name);
    }

    static bool acceptPeer(Peer& peer)
    {
        if (!waitFor([&] { return peer.server->hasPendingConnections(); }))
            return false;
        peer.socket.reset(peer.server->nextPendingConnection());
        peer.socket->setParent(nullptr);
        peer.received.clear();
        return true;
    }

    static bool connectPeer(Peer& peer, const QString& name)
    {
        peer.socket = std::make_unique<QLocalSocket>();
        peer.received.clear();
        peer.socket->connectToServer(name);
        return peer.socket->state() == QLocalSocket::ConnectedState
               || peer.socket->waitForConnected(waitLimitMs);
    }

    // Sets "pipe-name" to `itemName` and connects a peer that knows the pipe
    // as `peerName`; true once both ends are connected.
    static bool link(Plugin_GuiItem_Widget* item, Peer& peer, const QString& itemName, const QString& peerName)
    {
        if (item->getObjectType() == clientKind) {
            if (!listenPeer(peer, peerName))
                return false;
            item->setKavrioProperty(keyPipeName, itemName);
            return acceptPeer(peer);
        }
        item->setKavrioProperty(keyPipeName, itemName);
        if (!connectPeer(peer, peerName))
            return false;
        return waitFor([&] { return itemSocket(item) != nullptr; });
    }
    static bool link(Plugin_GuiItem_Widget* item, Peer& peer, const QString& name)
    {
        return link(item, peer, name, name);
    }

    // Reads at the peer until `size` bytes have come.
    static bool peerReceives(Peer& peer, int size)
    {
        return waitFor([&] {
            peer.received += peer.socket->readAll();
            return peer.received.size() >= size;
        });
    }

    // Lets the pipe deliver; true once the recorder holds `size` bytes.
    bool recorderReceives(int size)
    {
        return waitFor([&] { return recorder.stream().size() >= size; });
    }

    // "pipe-name" as the project file would hold it.
    static QString exportedName(Plugin_GuiItem_Widget* item)
    {
        QDomDocument document;
        if (!document.setContent(item->exportToText(Version(2, 38, 0))))
            return QStringLiteral("<unreadable export>");
        const QDomElement row =
            document.documentElement().firstChildElement("item-configuration").firstChildElement(keyPipeName);
        return row.isNull() ? QStringLiteral("<missing>") : row.text();
    }

    bool quiet() const
    {
        return messages.texts(QtWarningMsg).isEmpty() && messages.texts(QtCriticalMsg).isEmpty();
    }

    RecordingOwner recorder;
};

class NamedPipeBothKinds : public NamedPipeItem, public ::testing::WithParamInterface<QString>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, NamedPipeBothKinds, ::testing::Values(clientKind, serverKind),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

TEST_P(NamedPipeBothKinds, ItemRowsAndLabels)
{
    Plugin_GuiItem_Widget* item = create(GetParam());
    KavrioProperty* row = item->kavrioProperty(keyPipeName);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(item->getKavrioProperties().last(), row);
    EXPECT_EQ(row->getInputType(), KavrioProperty::InputType_lineEdit);
    EXPECT_EQ(row->getDefaultValue().toString(), QString());
    EXPECT_EQ(row->getStorageType(), KavrioProperty::StorageType_cdata);
    EXPECT_FALSE(row->isMandatory());
    EXPECT_FALSE(row->isOmitIfDefault());
    EXPECT_EQ(row->getDocText(), GetParam() == clientKind ? "Name used to identify the pipe."
                                                          : "Name used to identify the pipe");
    // Always written, also while empty.
    EXPECT_EQ(exportedName(item), QString());

    EXPECT_EQ(item->kavrioProperty("update-method")->getDefaultValue().toString(), "all-on-new-data");
    EXPECT_EQ(item->getKavrioProperty("update-method").toString(), "all-on-new-data");
    // Only title and unit, in this order.
    auto* title = item->findChild<QLabel*>("__title");
    auto* unit = item->findChild<QLabel*>("__unit");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(item->layout()->indexOf(title), 0);
    EXPECT_EQ(item->layout()->indexOf(unit), 1);
    EXPECT_EQ(item->getInputWidget(), nullptr);

    // Echo is off: bytes written to data-out must never come back as input.
    bind(item, "text", QString());
    EXPECT_FALSE(item->isEcho());
    EXPECT_EQ(item->getValue(), QString());
}

TEST_P(NamedPipeBothKinds, BytesPassBothWaysUnchanged)
{
    Plugin_GuiItem_Widget* item = pipeItem(GetParam());
    Peer peer;
    ASSERT_TRUE(link(item, peer, uniqueName()));

    for (const QByteArray& payload : {allByteValues(), mebibyte()}) {
        SCOPED_TRACE(payload.size());
        recorder.byteArrays.clear();
        peer.socket->write(payload);
        ASSERT_TRUE(recorderReceives(payload.size()));
        EXPECT_TRUE(recorder.stream() == payload);

        peer.received.clear();
        writeBytes("text", payload);
        ASSERT_TRUE(peerReceives(peer, payload.size()));
        EXPECT_TRUE(peer.received == payload);
    }
    // Nothing came back: the item does not send its own output to the pipe.
    QApplication::processEvents();
    EXPECT_EQ(peer.socket->bytesAvailable(), 0);
    EXPECT_TRUE(quiet());
}

// getValue takes what waits in the pipe: text up to a zero byte, and those
// bytes never reach data-out.
TEST_P(NamedPipeBothKinds, GetValueTakesTheWaitingBytes)
{
    Plugin_GuiItem_Widget* item = pipeItem(GetParam());
    Peer peer;
    ASSERT_TRUE(link(item, peer, uniqueName()));
    QLocalSocket* socket = itemSocket(item);
    // Held back from the item's handler, the bytes wait in the socket.
    socket->blockSignals(true);
    peer.socket->write(QByteArray("abc\0def", 7));
    peer.socket->flush();
    ASSERT_TRUE(waitFor([&] {
        socket->waitForReadyRead(10);
        return socket->bytesAvailable() == 7;
    }));
    socket->blockSignals(false);

    EXPECT_EQ(item->getValue(), "abc");
    EXPECT_EQ(socket->bytesAvailable(), 0);
    peer.socket->write("x");
    ASSERT_TRUE(recorderReceives(1));
    EXPECT_EQ(recorder.stream(), "x");
}

TEST_P(NamedPipeBothKinds, ValuesBeforeTheConnectionAreDropped)
{
    Plugin_GuiItem_Widget* item = pipeItem(GetParam());
    const QString name = uniqueName();
    Peer peer;
    // No peer yet: the client finds no server, the server has no client.
    item->setKavrioProperty(keyPipeName, name);
    writeBytes("text", "early");
    if (GetParam() == clientKind) {
        ASSERT_TRUE(listenPeer(peer, name));
        // Nothing connects by itself: the name set again connects.
        item->setKavrioProperty(keyPipeName, name);
        ASSERT_TRUE(acceptPeer(peer));
    } else {
        ASSERT_TRUE(connectPeer(peer, name));
        ASSERT_TRUE(waitFor([&] { return itemSocket(item) != nullptr; }));
    }
    writeBytes("text", "late");
    ASSERT_TRUE(peerReceives(peer, 4));
    EXPECT_EQ(peer.received, "late");
    EXPECT_TRUE(quiet());
}

TEST_P(NamedPipeBothKinds, WindowsPipeNameReachesThePeerOfTheBareName)
{
    const QString bare = uniqueName();
    for (const QString& written : {QStringLiteral("\\\\.\\pipe\\") + bare, QStringLiteral("\\\\.\\PiPe\\") + bare}) {
        SCOPED_TRACE(written.toStdString());
        Plugin_GuiItem_Widget* item = pipeItem(GetParam());
        Peer peer;
        ASSERT_TRUE(link(item, peer, written, bare));
        // The project keeps the name as the user wrote it.
        EXPECT_EQ(item->getKavrioProperty(keyPipeName).toString(), written);
        EXPECT_EQ(exportedName(item), written);
        writeBytes("text", "hello");
        ASSERT_TRUE(peerReceives(peer, 5));
        EXPECT_EQ(peer.received, "hello");
    }
}

// A peer that stops reading: what waits for it is capped, the values beyond
// are dropped whole, and once it reads again values pass again.
TEST_P(NamedPipeBothKinds, OutputForAPeerThatDoesNotReadIsCapped)
{
    Plugin_GuiItem_Widget* item = pipeItem(GetParam());
    Peer peer;
    ASSERT_TRUE(link(item, peer, uniqueName()));
    QLocalSocket* socket = itemSocket(item);
    ASSERT_NE(socket, nullptr);

    // Without the event loop nothing leaves the item's socket.
    const int chunk = 64 * 1024;
    QByteArray expected;
    for (int i = 0; i < 100; ++i) {
        const QByteArray value(chunk, char(i));
        writeBytes("text", value);
        if (expected.size() + chunk <= maxWaitingOutput)
            expected += value;
    }
    EXPECT_EQ(socket->bytesToWrite(), maxWaitingOutput);

    ASSERT_TRUE(peerReceives(peer, maxWaitingOutput));
    ASSERT_TRUE(waitFor([&] { return socket->bytesToWrite() == 0; }));
    writeBytes("text", "more");
    ASSERT_TRUE(peerReceives(peer, maxWaitingOutput + 4));
    EXPECT_EQ(peer.received.size(), expected.size() + 4);
    EXPECT_TRUE(peer.received == expected + "more");
}

// A peer that sends and leaves at once: what it sent arrives, then the item
// drops values without a word until its name is set again.
TEST_P(NamedPipeBothKinds, PeerThatLeavesAtOnce)
{
    Plugin_GuiItem_Widget* item = pipeItem(GetParam());
    Peer peer;
    ASSERT_TRUE(link(item, peer, uniqueName()));
    peer.socket->write("bye");
    peer.socket->flush();
    peer.socket->abort();

    ASSERT_TRUE(recorderReceives(3));
    EXPECT_EQ(recorder.stream(), "bye");
    ASSERT_TRUE(waitFor([&] { return itemSocket(item) == nullptr; }));
    recorder.byteArrays.clear();
    writeBytes("text", "into the void");
    QApplication::processEvents();
    EXPECT_EQ(item->getValue(), QString());
    // The value written is the only one "text" saw.
    EXPECT_EQ(recorder.byteArrays, QList<QByteArray>{"into the void"});
    EXPECT_TRUE(quiet());
}

// An empty or over-long name leaves the pipe as any new name does, fails to
// connect or listen, and is kept as written. Only a server that cannot bind
// a name it was given says so (the next test); an empty name is no name.
TEST_P(NamedPipeBothKinds, EmptyOrOverlongNameFailsAndIsKept)
{
    for (const QString& bad : {QString(), QString(300, QLatin1Char('p'))}) {
        SCOPED_TRACE(bad.size());
        Plugin_GuiItem_Widget* item = pipeItem(GetParam());
        Peer peer;
        ASSERT_TRUE(link(item, peer, uniqueName()));
        messages.clear();

        EXPECT_EQ(item->setKavrioProperty(keyPipeName, bad).toString(), bad);
        if (GetParam() == serverKind && !bad.isEmpty())
            EXPECT_EQ(messages.texts(QtWarningMsg).size(), 1);
        else
            EXPECT_TRUE(quiet());
        messages.clear();
        EXPECT_EQ(item->getKavrioProperty(keyPipeName).toString(), bad);
        EXPECT_EQ(exportedName(item), bad);
        // The earlier peer was left.
        ASSERT_TRUE(waitFor([&] {
            peer.socket->readAll();
            return peer.socket->state() == QLocalSocket::UnconnectedState;
        }));
        EXPECT_EQ(itemSocket(item), nullptr);
        if (GetParam() == serverKind) {
            EXPECT_FALSE(item->findChild<QLocalServer*>()->isListening());
        }
        writeBytes("text", "dropped");
        EXPECT_TRUE(quiet());
    }
}

// A receiver of the item's output may delete the item, pipe and socket with
// it, as a script or a project reload can; the socket must not go while Qt
// is still inside its notification (Qt's own code is not checked by the
// sanitizers, so the test asks where the value was handed on).
TEST_P(NamedPipeBothKinds, ItemDeletedByAReceiverOfItsValue)
{
    Plugin_GuiItem_Widget* item = pipeItem(GetParam());
    Peer peer;
    ASSERT_TRUE(link(item, peer, uniqueName()));
    QPointer<Plugin_GuiItem_Widget> alive(item);
    // Runs after the item's own handler of the socket's notification.
    bool notificationOver = false;
    QObject::connect(itemSocket(item), &QLocalSocket::readyRead, [&] { notificationOver = true; });
    bool deletedInsideNotification = false;
    recorder.whenReceived = [&] {
        if (!alive)
            return;
        deletedInsideNotification = !notificationOver;
        items.removeOne(alive.data());
        alive->getPlugin()->deleteWidget(alive.data());
    };
    peer.socket->write("last words");
    ASSERT_TRUE(waitFor([&] { return alive.isNull(); }));
    EXPECT_FALSE(deletedInsideNotification);
    EXPECT_EQ(recorder.stream(), "last words");
    // The peer sees the pipe end.
    ASSERT_TRUE(waitFor([&] {
        peer.socket->readAll();
        return peer.socket->state() == QLocalSocket::UnconnectedState;
    }));
    QApplication::processEvents();
}

TEST_F(NamedPipeItem, ServerRefusesASecondClient)
{
    Plugin_GuiItem_Widget* item = pipeItem(serverKind);
    const QString name = uniqueName();
    Peer first;
    ASSERT_TRUE(link(item, first, name));

    QLocalSocket second;
    second.connectToServer(name);
    ASSERT_TRUE(waitFor([&] { return second.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_NE(second.error(), QLocalSocket::UnknownSocketError);

    writeBytes("text", "only you");
    ASSERT_TRUE(peerReceives(first, 8));
    EXPECT_EQ(first.received, "only you");
}

// A second server item under a name the first already listens on (a copy
// of the item) finds the name served without taking the first's one place
// for a client: the first goes on listening, its socket stays, and the next
// client reaches it; the second says why it does not listen.
TEST_F(NamedPipeItem, SecondServerOfANameLeavesTheFirstListening)
{
    const QString name = uniqueName();
    Plugin_GuiItem_Widget* first = pipeItem(serverKind);
    first->setKavrioProperty(keyPipeName, name);
    auto* firstServer = first->findChild<QLocalServer*>();
    ASSERT_TRUE(firstServer->isListening());
    // Where clients find a name without a folder.
    const QString path = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
    ASSERT_TRUE(QFileInfo::exists(path));

    Plugin_GuiItem_Widget* second = pipeItem(serverKind);
    messages.clear();
    second->setKavrioProperty(keyPipeName, name);
    EXPECT_FALSE(second->findChild<QLocalServer*>()->isListening());
    // The line comes at the next pass (the item could be taking the first
    // one's place), when whatever the look at the name left pending has
    // reached the first too.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList(QStringLiteral("Named pipe '%1': '%2' is in use, not listening").arg(name, path)));
    EXPECT_TRUE(firstServer->isListening());
    EXPECT_TRUE(QFileInfo::exists(path));

    Peer client;
    ASSERT_TRUE(connectPeer(client, name));
    ASSERT_TRUE(waitFor([&] { return itemSocket(first) != nullptr; }));
    EXPECT_EQ(itemSocket(second), nullptr);
    writeBytes("text", "to the first");
    ASSERT_TRUE(peerReceives(client, 12));
    EXPECT_EQ(client.received, "to the first");
}

// A client that left stays the one served: a new client gets in only after
// "pipe-name" is set again, and the one replaced is deleted.
TEST_F(NamedPipeItem, ClientThatLeftIsReplacedOnlyAfterTheNameIsSetAgain)
{
    Plugin_GuiItem_Widget* item = pipeItem(serverKind);
    const QString name = uniqueName();
    Peer first;
    ASSERT_TRUE(link(item, first, name));
    first.socket->abort();
    ASSERT_TRUE(waitFor([&] { return itemSocket(item) == nullptr; }));
    const QPointer<QLocalSocket> left = item->findChild<QLocalSocket*>();
    ASSERT_FALSE(left.isNull());

    Peer refused;
    EXPECT_FALSE(connectPeer(refused, name));

    item->setKavrioProperty(keyPipeName, name);
    Peer next;
    ASSERT_TRUE(connectPeer(next, name));
    ASSERT_TRUE(waitFor([&] { return itemSocket(item) != nullptr; }));
    // The client that left goes with the next pass of the main loop (here,
    // outside of any loop, the deletions are run by hand), not only
    // disconnected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(left.isNull());
    EXPECT_EQ(item->findChildren<QLocalSocket*>().size(), 1);

    next.socket->write("again");
    ASSERT_TRUE(recorderReceives(5));
    EXPECT_EQ(recorder.stream(), "again");
    writeBytes("text", "welcome");
    ASSERT_TRUE(peerReceives(next, 7));
    EXPECT_EQ(next.received, "welcome");
}

// A run that crashed leaves its socket file under the name; listening goes
// ahead all the same. Where the platform keeps no file for a server (Windows
// pipes), there is nothing to leave behind.
TEST_F(NamedPipeItem, StaleSocketFileDoesNotStopListening)
{
    const QString name = uniqueName();
    QString path;
    {
        QLocalServer crashed;
        ASSERT_TRUE(crashed.listen(name));
        path = crashed.fullServerName();
        if (!QFile::exists(path))
            GTEST_SKIP() << "no socket file on this platform";
        // Moved away, the file survives the server's close, as after a crash.
        ASSERT_TRUE(QFile::rename(path, path + ".kept"));
    }
    ASSERT_TRUE(QFile::rename(path + ".kept", path));
    {
        QLocalServer plain;
        ASSERT_FALSE(plain.listen(name)) << "the file does not stop a plain listen";
    }

    Plugin_GuiItem_Widget* item = pipeItem(serverKind);
    Peer peer;
    ASSERT_TRUE(link(item, peer, name));
    writeBytes("text", "fresh");
    ASSERT_TRUE(peerReceives(peer, 5));
    EXPECT_EQ(peer.received, "fresh");
}

// What lies at the path of the server's name and is no socket is the
// user's: listening is refused with a warning and the entry stays as it
// was, the same inode of the same kind. Bare and Windows-made names lie in
// the temporary folder, as clients look for them there.
TEST_F(NamedPipeItem, ServerLeavesWhatIsNoSocketAlone)
{
    enum Kind
    {
        file,
        fifo,
        danglingLink,
        folder
    };
    enum NameForm
    {
        absolutePath,
        bareName,
        windowsName
    };
    const struct
    {
        const char* title;
        Kind kind;
        NameForm form;
    } rows[] = {
        {"regular file", file, absolutePath},
        {"FIFO", fifo, bareName},
        {"dangling link", danglingLink, windowsName},
        {"folder", folder, absolutePath},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const QString bare = uniqueName();
        const QString path = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + bare;
        const QByteArray encoded = QFile::encodeName(path);
        // Removed whatever the test's outcome.
        struct Removal
        {
            const QByteArray& path;
            ~Removal()
            {
                if (::unlink(path.constData()) != 0)
                    ::rmdir(path.constData());
            }
        } removal{encoded};
        switch (row.kind) {
        case file: {
            QFile notes(path);
            ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("keep me") == 7);
            break;
        }
        case fifo:
            ASSERT_EQ(::mkfifo(encoded.constData(), 0600), 0);
            break;
        case danglingLink:
            ASSERT_EQ(::symlink((encoded + "-nowhere").constData(), encoded.constData()), 0);
            break;
        case folder:
            ASSERT_TRUE(QDir().mkdir(path));
            break;
        }
        struct stat before;
        ASSERT_EQ(::lstat(encoded.constData(), &before), 0);

        const QString name = row.form == absolutePath ? path
                             : row.form == bareName   ? bare
                                                      : QStringLiteral("\\\\.\\pipe\\") + bare;
        Plugin_GuiItem_Widget* item = pipeItem(serverKind);
        messages.clear();
        item->setKavrioProperty(keyPipeName, name);
        EXPECT_EQ(item->getKavrioProperty(keyPipeName).toString(), name);
        EXPECT_FALSE(item->findChild<QLocalServer*>()->isListening());
        EXPECT_EQ(messages.texts(QtWarningMsg), QStringList(notListening(name, path, "is no socket")));

        struct stat after;
        ASSERT_EQ(::lstat(encoded.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (row.kind == file) {
            QFile notes(path);
            ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
            EXPECT_EQ(notes.readAll(), QByteArray("keep me"));
        }
    }
}

// A name whose socket cannot be made at all leaves the server not
// listening, with a warning that says why, and nothing at the path.
TEST_F(NamedPipeItem, ServerWarnsWhyANameCannotBeBound)
{
    const QString temp = QDir::cleanPath(QDir::tempPath());
    const QString missingFolder = temp + QLatin1Char('/') + uniqueName() + QStringLiteral("-missing/pipe");
    // sockaddr_un holds 108 bytes with the terminating zero.
    const QString longBare = QString(120, QLatin1Char('n'));
    const QString longPath = temp + QLatin1Char('/') + QString(120, QLatin1Char('p'));
    const QString tooLong = QStringLiteral("File name too long: a socket path takes at most 107 bytes");
    const struct
    {
        const char* title;
        QString name;
        QString path;
        QString reason;
    } rows[] = {
        {"folder that does not exist", missingFolder, missingFolder, QStringLiteral("No such file or directory")},
        {"absolute path beyond the socket limit", longPath, longPath, tooLong},
        {"bare name beyond the socket limit", longBare, temp + QLatin1Char('/') + longBare, tooLong},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        Plugin_GuiItem_Widget* item = pipeItem(serverKind);
        messages.clear();
        item->setKavrioProperty(keyPipeName, row.name);
        EXPECT_EQ(item->getKavrioProperty(keyPipeName).toString(), row.name);
        EXPECT_FALSE(item->findChild<QLocalServer*>()->isListening());
        EXPECT_EQ(messages.texts(QtWarningMsg),
                  QStringList(notListening(row.name, row.path, "cannot be bound (" + row.reason + ")")));
        EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
        struct stat status;
        EXPECT_NE(::lstat(QFile::encodeName(row.path).constData(), &status), 0);
    }
}

// Another program serves the name: its socket stays its own, the client it
// serves keeps talking to it, and a client that comes after the refused
// listen reaches it, not the item. With its backlog full it still counts as
// serving, and the answer comes at once.
TEST_F(NamedPipeItem, ServerLeavesAnotherProgramsSocketAlone)
{
    const QString name = uniqueName();
    QLocalServer other;
    ASSERT_TRUE(other.listen(name));
    const QString path = other.fullServerName();
    std::vector<std::unique_ptr<QLocalSocket>> served;
    const auto takePending = [&] {
        while (other.hasPendingConnections()) {
            served.emplace_back(other.nextPendingConnection());
            served.back()->setParent(nullptr);
        }
    };
    QLocalSocket earlier;
    earlier.connectToServer(name);
    ASSERT_TRUE(earlier.waitForConnected(waitLimitMs));
    ASSERT_TRUE(waitFor([&] {
        takePending();
        return !served.empty();
    }));

    Plugin_GuiItem_Widget* item = pipeItem(serverKind);
    messages.clear();
    item->setKavrioProperty(keyPipeName, name);
    // Said at the next pass: the item could be one moved from the program
    // that holds the name.
    QCoreApplication::processEvents();
    const QString inUse = QStringLiteral("Named pipe '%1': '%2' is in use, not listening").arg(name, path);
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList(inUse));
    EXPECT_FALSE(item->findChild<QLocalServer*>()->isListening());
    EXPECT_EQ(item->getKavrioProperty(keyPipeName).toString(), name);

    earlier.write("still mine");
    ASSERT_TRUE(earlier.waitForBytesWritten(waitLimitMs));
    ASSERT_TRUE(waitFor([&] { return served.front()->bytesAvailable() >= 10; }));
    EXPECT_EQ(served.front()->readAll(), QByteArray("still mine"));

    QLocalSocket later;
    later.connectToServer(name);
    ASSERT_TRUE(later.waitForConnected(waitLimitMs));
    later.write("later");
    ASSERT_TRUE(later.waitForBytesWritten(waitLimitMs));
    // The item's look at the socket came and went among the connections.
    QByteArray arrived;
    EXPECT_TRUE(waitFor([&] {
        takePending();
        for (auto& socket : served)
            arrived += socket->readAll();
        return arrived == "later";
    })) << arrived.constData();
    EXPECT_EQ(itemSocket(item), nullptr);

    // The other program stops taking connections from its backlog.
    std::vector<std::unique_ptr<QLocalSocket>> backlog;
    while (backlog.size() < 1000) {
        backlog.push_back(std::make_unique<QLocalSocket>());
        backlog.back()->connectToServer(name);
        if (backlog.back()->state() != QLocalSocket::ConnectedState)
            break;
    }
    if (backlog.back()->state() != QLocalSocket::ConnectingState)
        GTEST_SKIP() << "the platform's backlog does not fill";
    messages.clear();
    item->setKavrioProperty(keyPipeName, name);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList(inUse));
    EXPECT_FALSE(item->findChild<QLocalServer*>()->isListening());
    EXPECT_TRUE(other.isListening());
}

// A server whose backlog is full keeps a client connecting; a new name must
// still be taken at once rather than refused by Qt.
TEST_F(NamedPipeItem, ClientStillConnectingTakesANewName)
{
    const QString busyName = uniqueName();
    QLocalServer busy;
    ASSERT_TRUE(busy.listen(busyName));
    // The busy server never runs the event loop while its backlog fills.
    std::vector<std::unique_ptr<QLocalSocket>> backlog;
    while (backlog.size() < 1000) {
        backlog.push_back(std::make_unique<QLocalSocket>());
        backlog.back()->connectToServer(busyName);
        if (backlog.back()->state() != QLocalSocket::ConnectedState)
            break;
    }
    if (backlog.back()->state() != QLocalSocket::ConnectingState)
        GTEST_SKIP() << "the platform's backlog does not fill";
    backlog.pop_back();

    Plugin_GuiItem_Widget* item = pipeItem(clientKind);
    item->setKavrioProperty(keyPipeName, busyName);
    QLocalSocket* socket = item->findChild<QLocalSocket*>();
    ASSERT_EQ(socket->state(), QLocalSocket::ConnectingState);
    // The same name while connecting changes nothing.
    item->setKavrioProperty(keyPipeName, busyName);
    EXPECT_EQ(socket->state(), QLocalSocket::ConnectingState);

    const QString goodName = uniqueName();
    Peer peer;
    ASSERT_TRUE(listenPeer(peer, goodName));
    item->setKavrioProperty(keyPipeName, goodName);
    EXPECT_EQ(socket->serverName(), goodName);
    ASSERT_TRUE(acceptPeer(peer));
    writeBytes("text", "through");
    ASSERT_TRUE(peerReceives(peer, 7));
    EXPECT_EQ(peer.received, "through");
    EXPECT_TRUE(quiet());
}

// In every state the export holds the name as written. Setting the same name
// leaves a working pipe alone (the same peer still gets the values, nobody
// new connects) and re-arms one that does not work.
TEST_F(NamedPipeItem, SettingTheSameNameInEachPipeState)
{
    enum State
    {
        connected,
        refused,
        serverGone,
        serving,
        clientLeft
    };
    const struct
    {
        const char* title;
        State state;
        bool rearms;
    } rows[] = {
        {"client connected", connected, false}, {"client refused", refused, true},
        {"client, server gone", serverGone, true}, {"server serving", serving, false},
        {"server, client left", clientLeft, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const bool isClient = row.state == connected || row.state == refused || row.state == serverGone;
        Plugin_GuiItem_Widget* item = pipeItem(isClient ? clientKind : serverKind);
        const QString name = uniqueName();
        Peer peer;
        switch (row.state) {
        case refused:
            item->setKavrioProperty(keyPipeName, name);
            break;
        case connected:
        case serving:
            ASSERT_TRUE(link(item, peer, name));
            break;
        case serverGone:
            ASSERT_TRUE(link(item, peer, name));
            peer.socket->abort();
            peer.server->close();
            break;
        case clientLeft:
            ASSERT_TRUE(link(item, peer, name));
            peer.socket->abort();
            break;
        }
        ASSERT_TRUE(waitFor([&] { return (itemSocket(item) != nullptr) == !row.rearms; }));
        EXPECT_EQ(item->getKavrioProperty(keyPipeName).toString(), name);
        EXPECT_EQ(exportedName(item), name);

        if (row.rearms) {
            Peer fresh;
            if (isClient) {
                ASSERT_TRUE(listenPeer(fresh, name));
                item->setKavrioProperty(keyPipeName, name);
                ASSERT_TRUE(acceptPeer(fresh));
            } else {
                item->setKavrioProperty(keyPipeName, name);
                ASSERT_TRUE(connectPeer(fresh, name));
                ASSERT_TRUE(waitFor([&] { return itemSocket(item) != nullptr; }));
            }
            writeBytes("text", "re-armed");
            ASSERT_TRUE(peerReceives(fresh, 8));
            EXPECT_EQ(fresh.received, "re-armed");
        } else {
            item->setKavrioProperty(keyPipeName, name);
            writeBytes("text", "kept");
            ASSERT_TRUE(peerReceives(peer, 4));
            EXPECT_EQ(peer.received, "kept");
            EXPECT_EQ(peer.socket->state(), QLocalSocket::ConnectedState);
            if (isClient) {
                EXPECT_FALSE(peer.server->hasPendingConnections());
            } else {
                Peer other;
                EXPECT_FALSE(connectPeer(other, name));
            }
        }
        EXPECT_EQ(exportedName(item), name);
    }
}

namespace {

// A server as another program may run one, on a plain socket bound to a
// path: listening (one that, like the server item, takes the first
// connection it finds for its one client) or bound and not listening yet.
struct PlainSocketServer
{
    bool start(const QString& at, bool listening)
    {
        path = QFile::encodeName(at);
        sockaddr_un address;
        std::memset(&address, 0, sizeof address);
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        return descriptor >= 0
               && ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
               && (!listening || ::listen(descriptor, 8) == 0);
    }

    // Whether a connection waits to be taken: the one client it would serve.
    bool hasPendingClient() const
    {
        const int taken = ::accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (taken < 0)
            return false;
        ::close(taken);
        return true;
    }

    ino_t fileInode() const
    {
        struct stat status;
        return ::lstat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode) ? status.st_ino : 0;
    }

    // Stops serving and leaves its socket file behind, as a program that
    // crashed.
    void crash()
    {
        ::close(descriptor);
        descriptor = -1;
    }

    // Stops serving and removes its socket file, as a server that lets go.
    void letGo()
    {
        if (descriptor < 0)
            return;
        ::close(descriptor);
        ::unlink(path.constData());
        descriptor = -1;
    }

    ~PlainSocketServer() { letGo(); }

    QByteArray path;
    int descriptor = -1;
};

// A folder for a socket, and a link to it, both removed at the end.
struct SocketFolder
{
    SocketFolder()
        : folder(QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + uniqueName())
        , link(folder + QStringLiteral("-link"))
    {
        made = QDir().mkdir(folder) && QFile::link(folder, link);
    }
    ~SocketFolder()
    {
        QFile::remove(link);
        QDir(folder).removeRecursively();
    }

    QString folder;
    QString link;
    bool made = false;
};

} // namespace

// A name spelled otherwise than its holder spelled it (through a link to
// its folder, with a doubled "/") names the same socket: the check finds it
// held without ever connecting to it, so the holder, a server that takes
// the first connection for its one client, goes on serving, its socket file
// stays, and the second server says the name is in use. A socket bound and
// not yet listening is held as well.
TEST_F(NamedPipeItem, OtherSpellingOfAHeldNameLeavesItsHolderServing)
{
    enum Holder
    {
        serverItem,
        plainListening,
        plainBound
    };
    enum Spelling
    {
        same,
        throughLink,
        doubledSlash
    };
    const struct
    {
        const char* title;
        Holder holder;
        Spelling spelling;
    } rows[] = {
        {"server item, through a link", serverItem, throughLink},
        {"server item, doubled slash", serverItem, doubledSlash},
        {"plain server, through a link", plainListening, throughLink},
        {"plain server, doubled slash", plainListening, doubledSlash},
        {"plain server, same spelling", plainListening, same},
        {"bound, not listening yet", plainBound, same},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        SocketFolder place;
        ASSERT_TRUE(place.made);
        const QString path = place.folder + QStringLiteral("/pipe");
        const QString spelled = row.spelling == same           ? path
                                : row.spelling == throughLink ? place.link + QStringLiteral("/pipe")
                                                              : place.folder + QStringLiteral("//pipe");
        Plugin_GuiItem_Widget* first = nullptr;
        PlainSocketServer plain;
        if (row.holder == serverItem) {
            first = pipeItem(serverKind);
            first->setKavrioProperty(keyPipeName, path);
            ASSERT_TRUE(first->findChild<QLocalServer*>()->isListening());
        } else {
            ASSERT_TRUE(plain.start(path, row.holder == plainListening));
        }
        struct stat before;
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);

        Plugin_GuiItem_Widget* second = pipeItem(serverKind);
        messages.clear();
        second->setKavrioProperty(keyPipeName, spelled);
        if (row.holder != serverItem) {
            EXPECT_FALSE(plain.hasPendingClient()) << "the check connected to the server";
        }
        const QString inUse = notListening(spelled, spelled, "is in use");
        ASSERT_TRUE(waitFor([&] { return !messages.texts(QtWarningMsg).isEmpty(); }));
        EXPECT_EQ(messages.texts(QtWarningMsg), QStringList(inUse));
        EXPECT_FALSE(second->findChild<QLocalServer*>()->isListening());
        struct stat after;
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);

        if (row.holder != serverItem) {
            EXPECT_FALSE(plain.hasPendingClient());
            continue;
        }
        // The first still serves: the next client is its own.
        EXPECT_TRUE(first->findChild<QLocalServer*>()->isListening());
        Peer client;
        ASSERT_TRUE(connectPeer(client, path));
        ASSERT_TRUE(waitFor([&] { return itemSocket(first) != nullptr; }));
        EXPECT_EQ(itemSocket(second), nullptr);
        recorder.byteArrays.clear();
        client.socket->write("to the first");
        ASSERT_TRUE(recorderReceives(12));
        EXPECT_EQ(recorder.stream(), "to the first");
        items.removeOne(first);
        first->getPlugin()->deleteWidget(first);
        items.removeOne(second);
        second->getPlugin()->deleteWidget(second);
    }
}

// A server that stops listening, deleted or given another name, removes its
// socket file whatever characters its path holds, so that a server waiting
// for the name (here, or in the program an item moved to) gets it.
TEST_F(NamedPipeItem, ServerThatLetsGoRemovesItsOwnSocketFile)
{
    const QString path =
        QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/kavrio-pipe-\u00e4\u00f6\u00fc-") + uniqueName();
    ASSERT_EQ(QFile::decodeName(QFile::encodeName(path)), path) << "the file names here can not hold the name";
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "named anew");
        Plugin_GuiItem_Widget* item = pipeItem(serverKind);
        item->setKavrioProperty(keyPipeName, path);
        ASSERT_TRUE(item->findChild<QLocalServer*>()->isListening());
        ASSERT_TRUE(QFileInfo::exists(path));
        if (deleted) {
            items.removeOne(item);
            item->getPlugin()->deleteWidget(item);
        } else {
            item->setKavrioProperty(keyPipeName, uniqueName());
        }
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// A server whose socket file went while it listened, and whose name another
// server bound since (the item moved into another program takes the name so
// once this one lets go), leaves that server's file alone when it stops,
// deleted or named anew: only its own file is ever removed.
TEST_F(NamedPipeItem, ServerThatLetsGoLeavesTheFileOfTheNamesNewHolder)
{
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "named anew");
        const QString path = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + uniqueName();
        Plugin_GuiItem_Widget* item = pipeItem(serverKind);
        item->setKavrioProperty(keyPipeName, path);
        ASSERT_TRUE(item->findChild<QLocalServer*>()->isListening());
        ASSERT_TRUE(QFile::remove(path));
        QLocalServer holder;
        ASSERT_TRUE(holder.listen(path)) << holder.errorString().toStdString();
        if (deleted) {
            items.removeOne(item);
            item->getPlugin()->deleteWidget(item);
        } else {
            item->setKavrioProperty(keyPipeName, uniqueName());
        }
        EXPECT_TRUE(QFileInfo::exists(path));
        QLocalSocket client;
        client.connectToServer(path);
        EXPECT_TRUE(client.waitForConnected(waitLimitMs)) << client.errorString().toStdString();
    }
}

// An item moved from another program, which held the name when the item
// was made here, listens once that program lets go of it, and says nothing
// meanwhile; a copy (no face state) says at once that the name is in use
// and never takes it. Where the name is still held when the wait for a
// move's answer is over, the moved item says so, once.
TEST_F(NamedPipeItem, ServerMovedFromAnotherProgramTakesTheNameOnceItIsLetGo)
{
    const QString path = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + uniqueName();
    PlainSocketServer source;
    ASSERT_TRUE(source.start(path, true));
    const QString inUse = notListening(path, path, "is in use");
    const QVariantMap listening{{QStringLiteral("listening"), true}};

    messages.clear();
    Plugin_GuiItem_Widget* copy = pipeItem(serverKind);
    copy->setKavrioProperty(keyPipeName, path);
    Plugin_GuiItem_Widget* moved = pipeItem(serverKind);
    moved->setKavrioProperty(keyPipeName, path);
    moved->takeFaceState(listening);
    ASSERT_TRUE(waitFor([&] { return !messages.texts(QtWarningMsg).isEmpty(); }));
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList(inUse));
    EXPECT_FALSE(moved->findChild<QLocalServer*>()->isListening());
    EXPECT_FALSE(source.hasPendingClient());

    source.letGo();
    ASSERT_TRUE(waitFor([&] { return moved->findChild<QLocalServer*>()->isListening(); }));
    EXPECT_FALSE(copy->findChild<QLocalServer*>()->isListening());
    Peer client;
    ASSERT_TRUE(connectPeer(client, path));
    ASSERT_TRUE(waitFor([&] { return itemSocket(moved) != nullptr; }));
    client.socket->write("moved");
    ASSERT_TRUE(recorderReceives(5));
    EXPECT_EQ(recorder.stream(), "moved");
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList(inUse));

    // A source that never lets go.
    struct ShortWait
    {
        ShortWait() { AnswerWait::setMilliseconds(300); }
        ~ShortWait() { AnswerWait::setMilliseconds(AnswerWait::defaultMs); }
    } shortWait;
    const QString keptPath = path + QStringLiteral("-kept");
    PlainSocketServer keeper;
    ASSERT_TRUE(keeper.start(keptPath, true));
    messages.clear();
    Plugin_GuiItem_Widget* waiting = pipeItem(serverKind);
    waiting->setKavrioProperty(keyPipeName, keptPath);
    waiting->takeFaceState(listening);
    const QString keptInUse = notListening(keptPath, keptPath, "is in use");
    ASSERT_TRUE(waitFor([&] { return !messages.texts(QtWarningMsg).isEmpty(); }));
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList(keptInUse));
    EXPECT_FALSE(waiting->findChild<QLocalServer*>()->isListening());
    EXPECT_FALSE(keeper.hasPendingClient());
    EXPECT_NE(keeper.fileInode(), ino_t(0));
}

namespace {

// Another program with a named-pipe server: the server item's pipe object in
// a process of its own (kavrio_pipe_server), told what to do line by line.
struct ServerProgram
{
    ServerProgram()
    {
        process.setProgram(QStringLiteral(KAVRIO_PIPE_SERVER));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
    }

    bool started() { return process.waitForStarted(waitLimitMs); }
    qint64 pid() const { return process.processId(); }

    void send(const QString& line)
    {
        process.write(QFile::encodeName(line) + '\n');
        process.waitForBytesWritten(waitLimitMs);
    }

    // The next answer: "listening", "not listening" or "churning"; what the
    // server said before it is in `said`. Empty when none comes.
    QByteArray answer()
    {
        said.clear();
        for (;;) {
            while (!process.canReadLine()) {
                if (!process.waitForReadyRead(waitLimitMs))
                    return QByteArray();
            }
            const QByteArray line = process.readLine().trimmed();
            if (line == "listening" || line == "not listening" || line == "churning")
                return line;
            said << QString::fromLocal8Bit(line);
        }
    }

    // Ends it as a crash does, at whatever step it was.
    void kill()
    {
        process.kill();
        process.waitForFinished(waitLimitMs);
    }

    ~ServerProgram()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.closeWriteChannel();
        if (!process.waitForFinished(waitLimitMs))
            kill();
    }

    QProcess process;
    QStringList said;
};

// The process id of the server program that a client reaches at `path`; 0
// when none answers there.
qint64 whoServes(const QString& path)
{
    QLocalSocket client;
    client.connectToServer(path);
    if (!client.waitForConnected(waitLimitMs))
        return 0;
    client.write("?");
    if (!client.waitForBytesWritten(waitLimitMs) || !client.waitForReadyRead(waitLimitMs))
        return 0;
    return client.readAll().toLongLong();
}

// The entries of a folder under the private names a server binds first,
// ".kv<process id>.<count>" in base 36.
QStringList privateNames(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".kv*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A folder in `place` whose path is 101 characters long: a private name
// beside a pipe's file there would not fit in a socket address, the pipe's
// own short path does. Empty where the temporary folder's path is too long.
QString longFolderIn(const SocketFolder& place)
{
    if (place.folder.size() > 90)
        return QString();
    const QString folder = place.folder + QLatin1Char('/') + QString(100 - place.folder.size(), QLatin1Char('d'));
    return QDir().mkdir(folder) ? folder : QString();
}

} // namespace

// With a folder path so long that a private name beside the pipe's file
// would not fit in a socket address (about 97 characters and more), the
// server still removes only its own file when it lets go: another program
// that serves the name by then keeps its file and its clients. The short
// folder is the control.
TEST_F(NamedPipeItem, ServerLetsGoOfOnlyItsOwnFileWhateverItsFolderPathsLength)
{
    const QString temp = QDir::cleanPath(QDir::tempPath());
    for (const bool longFolder : {false, true}) {
        for (const bool deleted : {true, false}) {
            SCOPED_TRACE(std::string(longFolder ? "long folder, " : "short folder, ")
                         + (deleted ? "deleted" : "named anew"));
            SocketFolder place;
            ASSERT_TRUE(place.made);
            const QString folder = longFolder ? longFolderIn(place) : place.folder;
            if (folder.isEmpty())
                GTEST_SKIP() << "the temporary folder's path is too long for this test";
            const QString path = folder + QStringLiteral("/p");

            Plugin_GuiItem_Widget* item = pipeItem(serverKind);
            item->setKavrioProperty(keyPipeName, path);
            ASSERT_TRUE(item->findChild<QLocalServer*>()->isListening());
            EXPECT_TRUE(privateNames(folder).isEmpty()) << privateNames(folder).join(' ').toStdString();
            // The file goes while the item listens (a user's rm), and
            // another program serves the name since.
            ASSERT_TRUE(QFile::remove(path));
            ServerProgram other;
            ASSERT_TRUE(other.started());
            other.send(QStringLiteral("listen ") + path);
            ASSERT_EQ(other.answer(), "listening");

            if (deleted) {
                items.removeOne(item);
                item->getPlugin()->deleteWidget(item);
            } else {
                item->setKavrioProperty(keyPipeName, uniqueName());
            }
            EXPECT_TRUE(QFileInfo::exists(path));
            EXPECT_EQ(whoServes(path), other.pid());

            // Nobody else there: the item removes its own file on that path.
            other.send(QStringLiteral("quit"));
            ASSERT_TRUE(other.process.waitForFinished(waitLimitMs));
            ASSERT_FALSE(QFileInfo::exists(path));
            Plugin_GuiItem_Widget* again = pipeItem(serverKind);
            again->setKavrioProperty(keyPipeName, path);
            ASSERT_TRUE(again->findChild<QLocalServer*>()->isListening());
            items.removeOne(again);
            again->getPlugin()->deleteWidget(again);
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_TRUE(privateNames(folder).isEmpty()) << privateNames(folder).join(' ').toStdString();
        }
    }
}

// Four programs that start serving one name at once, where a crashed run
// left its socket file: in every round exactly one says it listens, and a
// client reaches that one on the name. None is left listening on a file
// that another one removed.
TEST_F(NamedPipeItem, ProgramsRacingForAStaleNameLeaveOneServerThatClientsReach)
{
    SocketFolder place;
    ASSERT_TRUE(place.made);
    constexpr int programCount = 4;
    constexpr int rounds = 200;
    std::vector<std::unique_ptr<ServerProgram>> programs;
    for (int i = 0; i < programCount; ++i) {
        programs.push_back(std::make_unique<ServerProgram>());
        ASSERT_TRUE(programs.back()->started());
    }
    // The programs spin until this file is there, and then all listen.
    const QString go = place.folder + QStringLiteral("/go");
    QStringList faults;
    for (int round = 0; round < rounds; ++round) {
        const QString path = place.folder + QStringLiteral("/p") + QString::number(round);
        PlainSocketServer crashed;
        ASSERT_TRUE(crashed.start(path, true));
        crashed.crash();
        for (auto& program : programs)
            program->send(QStringLiteral("race %1 %2").arg(go, path));
        QFile goFile(go);
        ASSERT_TRUE(goFile.open(QIODevice::WriteOnly));
        std::vector<qint64> listening;
        const QString inUse = notListening(path, path, "is in use");
        for (auto& program : programs) {
            const QByteArray answer = program->answer();
            ASSERT_FALSE(answer.isEmpty()) << "round " << round;
            if (answer == "listening")
                listening.push_back(program->pid());
            else if (program->said != QStringList(inUse))
                faults << QStringLiteral("round %1: %2").arg(round).arg(program->said.join(" | "));
        }
        ASSERT_TRUE(goFile.remove());
        const qint64 reached = whoServes(path);
        if (listening.size() != 1 || reached != listening.front())
            faults << QStringLiteral("round %1: %2 listening, a client reached %3")
                          .arg(round)
                          .arg(listening.size())
                          .arg(reached);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    EXPECT_TRUE(privateNames(place.folder).isEmpty()) << privateNames(place.folder).join(' ').toStdString();
}

// A program killed while it binds (kill -9, here while it listens again and
// again) leaves its private name behind; the next server that listens in
// that folder removes it, whatever the folder path's length. Entries of that
// pattern that are no socket, that a socket is bound to, or whose process
// lives, stay.
TEST_F(NamedPipeItem, LeftoversOfAKilledProgramGoWhenTheNextServerListensThere)
{
    for (const bool longFolder : {false, true}) {
        SCOPED_TRACE(longFolder ? "long folder" : "short folder");
        SocketFolder place;
        ASSERT_TRUE(place.made);
        const QString folder = longFolder ? longFolderIn(place) : place.folder;
        if (folder.isEmpty())
            GTEST_SKIP() << "the temporary folder's path is too long for this test";
        QStringList leftovers;
        for (int attempt = 0; attempt < 200 && leftovers.isEmpty(); ++attempt) {
            ServerProgram churning;
            ASSERT_TRUE(churning.started());
            churning.send(QStringLiteral("churn ") + folder + QStringLiteral("/c"));
            ASSERT_EQ(churning.answer(), "churning");
            QThread::usleep(unsigned(500 + (attempt % 20) * 250));
            churning.kill();
            leftovers = privateNames(folder);
        }
        ASSERT_FALSE(leftovers.isEmpty()) << "no kill came while a private name was bound";

        // What must stay: a socket bound by a live program, an entry that is
        // no socket, and a socket file of a process that still runs (which
        // may be just binding it). Sockets at such names fit in an address
        // in the short folder only.
        QStringList kept;
        PlainSocketServer bound;
        ServerProgram living;
        if (!longFolder) {
            const QString deadPid = leftovers.front().mid(3, leftovers.front().indexOf('.', 3) - 3);
            kept << QStringLiteral(".kv") + deadPid + QStringLiteral(".zz");
            ASSERT_TRUE(bound.start(folder + QLatin1Char('/') + kept.back(), true));
            kept << QStringLiteral(".kv") + deadPid + QStringLiteral(".zy");
            QFile notSocket(folder + QLatin1Char('/') + kept.back());
            ASSERT_TRUE(notSocket.open(QIODevice::WriteOnly));
            ASSERT_TRUE(living.started());
            kept << QStringLiteral(".kv") + QString::number(living.pid(), 36) + QStringLiteral(".1");
            PlainSocketServer livingOnes;
            ASSERT_TRUE(livingOnes.start(folder + QLatin1Char('/') + kept.back(), false));
            livingOnes.crash();
        }
        kept.sort();

        Plugin_GuiItem_Widget* item = pipeItem(serverKind);
        item->setKavrioProperty(keyPipeName, folder + QStringLiteral("/n"));
        ASSERT_TRUE(item->findChild<QLocalServer*>()->isListening());
        QStringList left = privateNames(folder);
        left.sort();
        EXPECT_EQ(left.join(' ').toStdString(), kept.join(' ').toStdString());
        items.removeOne(item);
        item->getPlugin()->deleteWidget(item);
    }
}

// A lock on the folder that is held for long (another program's, or a
// server stopped while it binds) delays listening there by a bounded wait
// and does not stop it.
TEST_F(NamedPipeItem, ServerListensWhereTheFoldersLockIsHeldForLong)
{
    SocketFolder place;
    ASSERT_TRUE(place.made);
    const int folder = ::open(QFile::encodeName(place.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    Plugin_GuiItem_Widget* item = pipeItem(serverKind);
    item->setKavrioProperty(keyPipeName, place.folder + QStringLiteral("/pipe"));
    EXPECT_TRUE(item->findChild<QLocalServer*>()->isListening());
    ::close(folder);
    Peer client;
    EXPECT_TRUE(connectPeer(client, place.folder + QStringLiteral("/pipe")));
}

// Where a socket is served behind the name, through a link or with a
// trailing "/", the name is said to be in use, without a connection to that
// server; behind such a name a socket nobody serves keeps the old words.
TEST_F(NamedPipeItem, ServerSaysInUseWhereASocketIsServedBehindTheName)
{
    enum Spelling
    {
        trailingSlash,
        link
    };
    const struct
    {
        const char* title;
        Spelling spelling;
        bool served;
        const char* words;
    } rows[] = {
        {"trailing slash, served", trailingSlash, true, "is in use"},
        {"link, served", link, true, "is in use"},
        {"trailing slash, crashed holder", trailingSlash, false, "ends in '/', where a socket name belongs"},
        {"link, crashed holder", link, false, "is no socket"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        SocketFolder place;
        ASSERT_TRUE(place.made);
        const QString path = place.folder + QStringLiteral("/pipe");
        PlainSocketServer holder;
        ASSERT_TRUE(holder.start(path, true));
        if (!row.served)
            holder.crash();
        const QString linkPath = place.folder + QStringLiteral("/named");
        ASSERT_TRUE(QFile::link(path, linkPath));
        const QString name = row.spelling == trailingSlash ? path + QLatin1Char('/') : linkPath;

        Plugin_GuiItem_Widget* item = pipeItem(serverKind);
        messages.clear();
        item->setKavrioProperty(keyPipeName, name);
        ASSERT_TRUE(waitFor([&] { return !messages.texts(QtWarningMsg).isEmpty(); }));
        EXPECT_EQ(messages.texts(QtWarningMsg), QStringList(notListening(name, name, row.words)));
        EXPECT_FALSE(item->findChild<QLocalServer*>()->isListening());
        if (row.served) {
            EXPECT_FALSE(holder.hasPendingClient()) << "the check connected to the server";
        }
        struct stat status;
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(::lstat(QFile::encodeName(linkPath).constData(), &status), 0);
    }
}
