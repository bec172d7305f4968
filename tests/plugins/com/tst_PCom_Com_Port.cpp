// The serial port on real pseudo-terminals: bytes both ways, a peer that goes
// away, a peer that stops reading (values whole, the loss said once), the
// property write and its log, and the refusals (closed, read-only, a baud
// rate that is no number).
#include "ComFixture.h"
#include "MessageCapture.h"
#include "PtyPair.h"
#include "WrittenValues.h"

#include "KavrioProperty.h"
#include "PluginInterface_Com.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryFile>

namespace {

const qint64 maxPendingBytes = 1024 * 1024;

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Reads all that waits, as the data-message handler does on readyRead.
void drain(Plugin_Com_Port* port, QByteArray& received)
{
    char buffer[4096];
    int count;
    while ((count = port->readByteStream(buffer, int(sizeof buffer))) > 0)
        received.append(buffer, count);
}

} // namespace

class SerialPortTest : public ComFixture
{
protected:
    void SetUp() override
    {
        ComFixture::SetUp();
        ASSERT_TRUE(pty.start());
        port = serialPort();
        port->setKavrioProperty(QStringLiteral("device"), pty.portPath());
    }

    // The lines of lost data the port said.
    QStringList lossLines() const { return ::lossLines(messages.texts()); }
    QString peerName() const { return QStringLiteral("device \"%1\"").arg(pty.portPath()); }

    PtyPair pty;
    Plugin_Com_Port* port = nullptr;
    MessageCapture messages;
};

TEST_F(SerialPortTest, PeerBytesArriveByteExactInOrder)
{
    ASSERT_EQ(port->setKavrioProperty(QStringLiteral("connect"), true), QVariant(true));
    QByteArray received;
    QObject::connect(port, &Plugin_Com_Port::readyRead, [&] { drain(port, received); });

    const QByteArray sent = randomBytes(2 * 1024 * 1024, 21);
    QRandomGenerator chunks(7);
    qint64 offset = 0;
    QElapsedTimer guard;
    guard.start();
    while (received.size() < sent.size() && guard.elapsed() < 120000) {
        if (offset < sent.size()) {
            const qint64 chunk = std::min<qint64>(chunks.bounded(1, 4097), sent.size() - offset);
            offset += pty.peerWrite(sent.constData() + offset, chunk);
        }
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(portErrors().isEmpty());
}

TEST_F(SerialPortTest, WrittenBytesReachThePeerByteExact)
{
    ASSERT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    const QByteArray sent = randomBytes(512 * 1024, 5);
    QByteArray received;
    QRandomGenerator chunks(3);
    int offset = 0;
    QElapsedTimer guard;
    guard.start();
    while (received.size() < sent.size() && guard.elapsed() < 120000) {
        if (offset < sent.size()) {
            const int chunk = std::min<int>(int(chunks.bounded(1, 4097)), sent.size() - offset);
            ASSERT_EQ(port->writeByteStream(sent.constData() + offset, chunk), chunk);
            offset += chunk;
        }
        QCoreApplication::processEvents();
        received += pty.peerRead();
    }
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(portErrors().isEmpty());
}

TEST_F(SerialPortTest, NothingWaitingReadsMinusOne)
{
    char buffer[16];
    EXPECT_EQ(port->readByteStream(buffer, int(sizeof buffer)), -1);
    ASSERT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    EXPECT_EQ(port->readByteStream(buffer, int(sizeof buffer)), -1);
    EXPECT_EQ(port->readRawData(buffer, int(sizeof buffer)), -1);
    unsigned int id = 0;
    EXPECT_EQ(port->readByteStream(buffer, int(sizeof buffer), &id), 0);
    EXPECT_EQ(port->writeByteStream("ab", 2, 1u), 0);
    EXPECT_FALSE(port->isIdBased());
}

// Killing socat closes the far end: the port closes itself with one error
// line instead of repeating the read error, and opens again on a new pair.
TEST_F(SerialPortTest, PeerGoneClosesThePortWithOneErrorLine)
{
    ASSERT_EQ(port->setKavrioProperty(QStringLiteral("connect"), true), QVariant(true));
    QByteArray received;
    QObject::connect(port, &Plugin_Com_Port::readyRead, [&] { drain(port, received); });
    int errorSignals = 0;
    QObject::connect(port, &Plugin_Com_Port::error, [&] { ++errorSignals; });
    const QByteArray chunk = randomBytes(4096, 1);
    for (int i = 0; i < 16; ++i) {
        pty.peerWrite(chunk.constData(), chunk.size());
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }));
    pty.kill();

    ASSERT_TRUE(waitFor([&] { return !port->opened(); }));
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("connect")), QVariant(false));
    // Let a repeating error show, were the port still listening.
    ASSERT_TRUE(runPostedEvents());
    const QStringList errors = portErrors();
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('|')).toStdString();
    // The line names the device, not only the system's text.
    const QString head = QStringLiteral("PCom_Com_Port: device \"%1\" lost, port closed: ").arg(pty.portPath());
    EXPECT_TRUE(errors.first().startsWith(head)) << errors.first().toStdString();
    EXPECT_GT(errors.first().size(), head.size());
    EXPECT_EQ(errorSignals, 0);
    EXPECT_TRUE(port->kavrioProperty(QStringLiteral("device"))->isWritable());

    PtyPair next;
    ASSERT_TRUE(next.start());
    port->setKavrioProperty(QStringLiteral("device"), next.portPath());
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("connect"), true), QVariant(true));
    ASSERT_EQ(port->writeByteStream("again", 5), 5);
    QByteArray peer;
    ASSERT_TRUE(waitFor([&] {
        peer += next.peerRead();
        return peer.size() >= 5;
    }));
    EXPECT_EQ(peer, QByteArray("again"));
}

// Values written faster than the port sends them: the port queues at most
// 1 MiB and refuses the rest, with one line as the first value is lost and
// one with the total when the port closes.
TEST_F(SerialPortTest, PendingWritesAreBounded)
{
    ASSERT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    const QByteArray chunk(64 * 1024, 'x');
    qint64 accepted = 0;
    for (int i = 0; i < 20; ++i)
        accepted += port->writeByteStream(chunk.constData(), chunk.size());
    EXPECT_EQ(accepted, maxPendingBytes);
    EXPECT_TRUE(portErrors().isEmpty());
    const QString head = QStringLiteral("PCom_Com_Port: ");
    EXPECT_EQ(lossLines(), QStringList{head + QStringLiteral("65536 byte could not be send: %1 takes no more data; "
                                                             "values are dropped until it reads again")
                                                  .arg(peerName())});
    port->close();
    EXPECT_EQ(lossLines().mid(1),
              QStringList{head + QStringLiteral("4 values, 262144 byte in all could not be send to %1; the port closed")
                                     .arg(peerName())});
}

// A target that stops reading while values go out: each value is queued
// whole or refused whole, so the target reads the values taken, in order,
// none cut short; the loss is said in one line as it starts and one with
// its total as it ends, when the target reads again or the port closes.
class SerialStalledPeer : public SerialPortTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SerialStalledPeer, ValuesStayWholeAndTheLossIsSaidOnce)
{
    const bool peerReadsAgain = GetParam();
    ASSERT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    WrittenValues values;
    ASSERT_TRUE(values.writeUntilRefused(port, 8)) << values.failure.toStdString();
    const QString head = QStringLiteral("PCom_Com_Port");
    ASSERT_EQ(lossLines(), QStringList{values.startLine(head, peerName())});

    if (peerReadsAgain) {
        QByteArray received;
        ASSERT_TRUE(waitFor([&] {
            received += pty.peerRead();
            return received.size() >= values.taken.size() && lossLines().size() == 2;
        }));
        EXPECT_EQ(received.size(), values.taken.size());
        EXPECT_TRUE(received == values.taken);
        EXPECT_EQ(lossLines().last(), values.endLine(head, peerName(), QStringLiteral("it reads again")));
    } else {
        port->close();
        EXPECT_EQ(lossLines().mid(1), QStringList{values.endLine(head, peerName(), QStringLiteral("the port closed"))});
    }
    // Nothing more is said afterwards.
    ASSERT_TRUE(runPostedEvents());
    EXPECT_EQ(lossLines().size(), 2);
    EXPECT_TRUE(portErrors().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ends, SerialStalledPeer, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PeerReadsAgain" : "PortCloses";
                         });

TEST_F(SerialPortTest, ReadOnlyOrClosedPortRefusesWrites)
{
    EXPECT_EQ(port->writeByteStream("abc", 3), -1);
    ASSERT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_read));
    EXPECT_EQ(port->writeByteStream("abc", 3), -1);
    EXPECT_EQ(portErrors(), QStringList({QStringLiteral("PCom_Com_Port: 3 byte could not be send"),
                                         QStringLiteral("PCom_Com_Port: 3 byte could not be send")}));
}

TEST_F(SerialPortTest, RowsAreReadOnlyWhileOpen)
{
    auto writable = [&] {
        QStringList names;
        for (KavrioProperty* property : port->getKavrioProperties())
            if (property->isWritable())
                names << property->getName();
        return names;
    };
    QStringList order;
    for (KavrioProperty* property : port->getKavrioProperties())
        order << property->getName();
    EXPECT_EQ(order, QStringList({"plugin", "interface", "device", "baudrate", "connect"}));
    EXPECT_EQ(writable(), QStringList({"device", "baudrate", "connect"}));
    ASSERT_EQ(port->setKavrioProperty(QStringLiteral("connect"), true), QVariant(true));
    EXPECT_EQ(writable(), QStringList({"connect"}));
    port->close();
    EXPECT_EQ(writable(), QStringList({"device", "baudrate", "connect"}));
}

TEST_F(ComFixture, PropertyWriteLogsOnlyChanges)
{
    Plugin_Com_Port* port = serialPort();
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("plugin")), QVariant(QStringLiteral("PCom_Basic::com")));
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("interface")), QVariant(QStringLiteral("COM")));
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("connect")), QVariant(false));
    EXPECT_FALSE(port->getKavrioProperty(QStringLiteral("nonsense")).isValid());
    EXPECT_TRUE(port->isDataHandlerSupported(QStringLiteral("dataMessageHandler")));
    EXPECT_FALSE(port->isDataHandlerSupported(QStringLiteral("DataMessageHandler")));
    EXPECT_TRUE(port->streamMode);
    EXPECT_EQ(port->maxWriteSize, -1);

    // Unchanged values: nothing logged, nothing opened.
    port->setKavrioProperty(QStringLiteral("connect"), false);
    port->setKavrioProperty(QStringLiteral("plugin"), QStringLiteral("PCom_Basic::com"));
    EXPECT_TRUE(log->texts().isEmpty());

    port->setKavrioProperty(QStringLiteral("device"), QStringLiteral("ttyKavrio0"));
    EXPECT_EQ(log->texts(QvLog_Interface::Type_debug),
              QStringList({QStringLiteral("Plugin_Com_Port()::setKavrioProperty(device, ttyKavrio0) ")}));
    log->clear();
    port->setKavrioProperty(QStringLiteral("baudrate"), QStringLiteral("19200"));
    EXPECT_EQ(log->texts(QvLog_Interface::Type_debug),
              QStringList({QStringLiteral("Plugin_Com_Port(ttyKavrio0)::setKavrioProperty(baudrate, 19200) ")}));
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("baudrate")).toInt(), 19200);
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("device")), QVariant(QStringLiteral("ttyKavrio0")));
}

// A device that is missing or no terminal: the open fails, reads back false,
// and each attempt logs one line naming the device and the system's reason.
TEST_F(ComFixture, FailedOpenSaysWhyOnce)
{
    QTemporaryFile plainFile;
    ASSERT_TRUE(plainFile.open());
    const QString missing = QStringLiteral("/nonexistent/ttyKavrio");
    for (const QString& path : {missing, plainFile.fileName()}) {
        log->clear();
        Plugin_Com_Port* port = serialPort();
        port->setKavrioProperty(QStringLiteral("device"), path);
        EXPECT_EQ(port->setKavrioProperty(QStringLiteral("connect"), true), QVariant(false)) << path.toStdString();
        EXPECT_FALSE(port->opened());
        EXPECT_FALSE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
        // Nothing more comes from the event loop afterwards.
        ASSERT_TRUE(runPostedEvents());
        const QStringList errors = log->texts(QvLog_Interface::Type_error);
        ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
        EXPECT_EQ(errors.at(0), errors.at(1));
        const QString head = QStringLiteral("PCom_Com_Port: cannot open \"%1\": ").arg(path);
        EXPECT_TRUE(errors.first().startsWith(head)) << errors.first().toStdString();
        EXPECT_GT(errors.first().size(), head.size());
        if (path == missing) {
            EXPECT_EQ(errors.first(), head + QStringLiteral("No such file or directory"));
        }
    }
}

class BaudRateTexts : public ComFixture,
                      public ::testing::WithParamInterface<std::tuple<const char*, int, bool>>
{
};

// Text that is no positive number leaves the rate as it was: quietly when
// empty, else with an error naming the text.
TEST_P(BaudRateTexts, OnlyPositiveNumbersChangeTheRate)
{
    Plugin_Com_Port* port = serialPort();
    port->setKavrioProperty(QStringLiteral("baudrate"), 57600);
    log->clear();
    const QString text = QString::fromLatin1(std::get<0>(GetParam()));
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("baudrate"), text).toInt(), std::get<1>(GetParam()));
    const QStringList errors = log->texts(QvLog_Interface::Type_error);
    if (std::get<2>(GetParam())) {
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains(text));
    } else {
        EXPECT_TRUE(errors.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, BaudRateTexts,
                         ::testing::Values(std::make_tuple("", 57600, false), std::make_tuple("fast", 57600, true),
                                           std::make_tuple("-5", 57600, true), std::make_tuple("0", 57600, true),
                                           std::make_tuple("115200", 115200, false),
                                           std::make_tuple("300", 300, false)));

// The copy lives on a device of its own: removing it, as the interface does
// (its device with it), leaves the original working.
TEST_F(SerialPortTest, CopyRemovedOriginalKeepsWorking)
{
    auto* copy = dynamic_cast<Plugin_Com_Port*>(port->createInstance());
    ASSERT_NE(copy, nullptr);
    Plugin_Com_Device* copyDevice = copy->getDevice();
    ASSERT_NE(copyDevice, nullptr);
    EXPECT_NE(copyDevice, port->getDevice());
    copyDevice->deletePort(copy);
    copyDevice->getPlugin()->deleteDevice(copyDevice);

    ASSERT_EQ(port->setKavrioProperty(QStringLiteral("connect"), true), QVariant(true));
    EXPECT_EQ(port->getDevice()->getDisplayName(), QStringLiteral("COM port"));
    ASSERT_EQ(port->writeByteStream("still", 5), 5);
    QByteArray peer;
    ASSERT_TRUE(waitFor([&] {
        peer += pty.peerRead();
        return peer.size() >= 5;
    }));
    EXPECT_EQ(peer, QByteArray("still"));
}
