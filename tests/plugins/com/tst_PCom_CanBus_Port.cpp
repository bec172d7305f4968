// The CAN bus port on Qt's virtual CAN bus and on the test-only Qt CAN
// plug-in "kavriotest" (in-process buses that carry error frames, refuse to
// connect on "failconnect" and read a bit rate back): its rows, the log of
// opening, errors from the device, writes and their refusals, reading frames
// (error frames, short buffers, a seeded random pass) and closing while
// frames arrive.
#include "CanBusPeer.h"
#include "ComFixture.h"
#include "QtPrinters.h"

#include "KavrioProperty.h"
#include "PluginInterface_Com.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "Version.h"

#include <QCanBusDevice>
#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>

namespace {

const QString virtualCan = QStringLiteral("virtualcan");
const QString testCan = QStringLiteral("kavriotest");
constexpr unsigned int errorFrameId = 0xFFFFFFFFu;
// What a read leaves in the identifier when it reads nothing.
constexpr unsigned int untouchedId = 0x5A5A5A5Au;

QStringList rowNames(Plugin_Com_Port* port, bool writableOnly)
{
    QStringList names;
    for (KavrioProperty* property : port->getKavrioProperties())
        if (!writableOnly || property->isWritable())
            names << property->getName();
    return names;
}

QStringList optionsOf(Plugin_Com_Port* port, const QString& row)
{
    QStringList names;
    const QMap<QString, QVariant>& options = port->kavrioProperty(row)->getOptions();
    for (const QVariant& option : options)
        names << option.toString();
    return names;
}

QCanBusFrame errorFrame(QCanBusFrame::FrameErrors errors)
{
    QCanBusFrame frame(QCanBusFrame::ErrorFrame);
    frame.setError(errors);
    return frame;
}

QCanBusFrame remoteRequest(quint32 id)
{
    QCanBusFrame frame(QCanBusFrame::RemoteRequestFrame);
    frame.setFrameId(id);
    return frame;
}

} // namespace

class CanBusPortTest : public ComFixture
{
protected:
    Plugin_Com_Port* canPort(const QString& plugin, const QString& interfaceName, const QString& bitRate = QString())
    {
        Plugin_Com_Port* made = makePort(QStringLiteral("canBus"));
        made->setKavrioProperty(QStringLiteral("interface"), plugin);
        made->setKavrioProperty(QStringLiteral("device"), interfaceName);
        if (!bitRate.isEmpty())
            made->setKavrioProperty(QStringLiteral("baudrate"), bitRate);
        return made;
    }

    // Opens through "connect" and waits until the bus is connected.
    static bool connectPort(Plugin_Com_Port* port)
    {
        return port->setKavrioProperty(QStringLiteral("connect"), true) == QVariant(true)
               && CanBusPeer::waitUntilConnected(port);
    }

    QStringList errors() const { return log->texts(QvLog_Interface::Type_error); }
};

TEST_F(CanBusPortTest, RowsValuesAndFamilyOfAFreshPort)
{
    Plugin_Com_Port* port = makePort(QStringLiteral("canBus"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(rowNames(port, false), QStringList({"plugin", "interface", "device", "baudrate", "connect"}));
    EXPECT_EQ(rowNames(port, true), QStringList({"interface", "device", "baudrate", "connect"}));
    EXPECT_TRUE(port->kavrioProperty(QStringLiteral("interface"))->isValidForVersion(Version(2, 20, 0)));
    EXPECT_FALSE(port->kavrioProperty(QStringLiteral("interface"))->isValidForVersion(Version(2, 19, 9)));
    EXPECT_FALSE(port->kavrioProperty(QStringLiteral("plugin"))->isValidForVersion(Version(2, 11, 0)));

    const QStringList plugins = optionsOf(port, QStringLiteral("interface"));
    EXPECT_TRUE(plugins.contains(virtualCan) && plugins.contains(testCan)) << plugins.join(',').toStdString();
    // A device without a Qt plug-in lists nothing.
    EXPECT_TRUE(optionsOf(port, QStringLiteral("device")).isEmpty());
    const QStringList rates{"5000",   "10000",  "20000",  "33000",  "47000",  "50000",  "83000",
                            "95000",  "100000", "125000", "250000", "500000", "800000", "1000000"};
    QStringList offered = optionsOf(port, QStringLiteral("baudrate"));
    std::sort(offered.begin(), offered.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(offered, rates);

    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("plugin")), QVariant(QStringLiteral("PCom_Basic::canBus")));
    for (const char* row : {"interface", "device", "baudrate"})
        EXPECT_EQ(port->getKavrioProperty(QString::fromLatin1(row)), QVariant(QString())) << row;
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("connect")), QVariant(false));
    EXPECT_FALSE(port->getKavrioProperty(QStringLiteral("nonsense")).isValid());

    EXPECT_TRUE(port->streamMode);
    EXPECT_EQ(port->maxWriteSize, 8);
    EXPECT_TRUE(port->isIdBased());
    EXPECT_TRUE(port->isDataHandlerSupported(QStringLiteral("dataMessageHandler")));
    EXPECT_FALSE(port->isDataHandlerSupported(QStringLiteral("DataMessageHandler")));
    char buffer[8] = {};
    EXPECT_EQ(port->writeRawData("ab", 2), 0);
    EXPECT_EQ(port->writeByteStream("ab", 2), 0);
    EXPECT_EQ(port->readRawData(buffer, 8), 0);
    EXPECT_EQ(port->readByteStream(buffer, 8), 0);

    const QString doc = port->getDevice()->getChildPropertyDoc(Version(2, 38, 0));
    EXPECT_TRUE(doc.contains(QStringLiteral("Device name")) && doc.contains(QStringLiteral("Baudrate in baud")));
    EXPECT_TRUE(log->texts().isEmpty()) << log->texts().join('\n').toStdString();
}

// "interface" names the Qt plug-in of the whole device: both ports of one
// device see it, and the "device" options follow it.
TEST_F(CanBusPortTest, InterfaceRenewsDeviceOptionsForEveryPortOfItsDevice)
{
    Plugin_Com_Device* shared = device(QStringLiteral("canBus"));
    Plugin_Com_Port* first = shared->createPort();
    Plugin_Com_Port* second = shared->createPort();

    EXPECT_EQ(first->setKavrioProperty(QStringLiteral("interface"), virtualCan), QVariant(virtualCan));
    EXPECT_EQ(log->texts(QvLog_Interface::Type_debug),
              QStringList({QStringLiteral("Plugin_Com_Port()::setKavrioProperty(interface, virtualcan) ")}));
    EXPECT_EQ(optionsOf(first, QStringLiteral("device")), QStringList({"can0", "can1"}));
    EXPECT_EQ(second->getKavrioProperty(QStringLiteral("interface")), QVariant(virtualCan));

    second->setKavrioProperty(QStringLiteral("interface"), testCan);
    EXPECT_EQ(first->getKavrioProperty(QStringLiteral("interface")), QVariant(testCan));
    EXPECT_EQ(optionsOf(second, QStringLiteral("device")), QStringList({"bus0", "bus1", "failconnect"}));

    first->setKavrioProperty(QStringLiteral("interface"), QStringLiteral("nosuch"));
    EXPECT_TRUE(optionsOf(first, QStringLiteral("device")).isEmpty());
    EXPECT_EQ(errors(), QStringList({QStringLiteral("PCom_CanBus_Device: No such plugin: 'nosuch'")}));

    // Open, every row but "plugin" and "connect" is read-only.
    first->setKavrioProperty(QStringLiteral("interface"), testCan);
    first->setKavrioProperty(QStringLiteral("device"), QStringLiteral("bus0"));
    EXPECT_EQ(first->getCaptionText(), QStringLiteral("kavriotest.bus0"));
    ASSERT_TRUE(first->open(Plugin_Com_Port::OpenModeFlag_read));
    EXPECT_EQ(rowNames(first, true), QStringList({"connect"}));
    first->close();
    EXPECT_FALSE(first->opened());
    EXPECT_EQ(rowNames(first, true), QStringList({"interface", "device", "baudrate", "connect"}));

    shared->deletePort(second);
    shared->deletePort(first);
}

struct OpenCase
{
    const char* plugin;
    const char* interfaceName;
    const char* bitRate;
    bool opens;
    QvLog_Interface::Type type;
    const char* line;
};

class CanBusOpenLog : public CanBusPortTest, public ::testing::WithParamInterface<OpenCase>
{
};

// What opening logs, and whether "connect" then reads true. Names are Qt
// plug-in keys: a path finds no plug-in. A failed open says why in one line;
// a rate the back-end refuses fails the open rather than connecting at
// another (the virtual bus takes no rate at all and says nothing).
TEST_P(CanBusOpenLog, LogsTheOutcome)
{
    const OpenCase& expected = GetParam();
    Plugin_Com_Port* port = canPort(QString::fromUtf8(expected.plugin), QString::fromUtf8(expected.interfaceName),
                                    QString::fromUtf8(expected.bitRate));
    log->clear();
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("connect"), true), QVariant(expected.opens));
    EXPECT_EQ(port->opened(), expected.opens);
    EXPECT_TRUE(log->texts(expected.type).contains(QString::fromUtf8(expected.line)))
        << log->texts().join('\n').toStdString();
    if (expected.opens) {
        EXPECT_TRUE(CanBusPeer::waitUntilConnected(port));
        EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    } else {
        EXPECT_TRUE(log->texts(QvLog_Interface::Type_info).isEmpty());
        EXPECT_EQ(errors().size(), 1) << errors().join('\n').toStdString();
        EXPECT_EQ(port->findChild<QCanBusDevice*>(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanBusOpenLog,
    ::testing::Values(
        OpenCase{"virtualcan", "can0", "500000", true, QvLog_Interface::Type_info,
                 "Plugin: virtualcan, connected to can0"},
        OpenCase{"kavriotest", "bus0", "500000", true, QvLog_Interface::Type_info,
                 "Plugin: kavriotest, connected to bus0 at 500000 baud"},
        OpenCase{"kavriotest", "bus0", "3000000000", false, QvLog_Interface::Type_error,
                 "PCom_CanBus_Port: baudrate '3000000000' refused by kavriotest: Invalid bit rate '3000000000'"},
        OpenCase{"kavriotest", "bus1", "", true, QvLog_Interface::Type_info, "Plugin: kavriotest, connected to bus1"},
        OpenCase{"nosuch", "can0", "", false, QvLog_Interface::Type_error,
                 "Error creating device 'can0': 'No such plugin: 'nosuch''"},
        OpenCase{"../canbus/kavriotest", "bus0", "", false, QvLog_Interface::Type_error,
                 "Error creating device 'bus0': 'No such plugin: '../canbus/kavriotest''"},
        OpenCase{"", "can0", "", false, QvLog_Interface::Type_error, "Error creating device 'can0': 'No such plugin: '''"},
        OpenCase{"kavriotest", "failconnect", "", false, QvLog_Interface::Type_error,
                 "Connection error: The test bus refuses to connect"}));

struct BitRateCase
{
    const char* text;
    // What "baudrate" reads afterwards.
    const char* reads;
    bool refused;
};

class CanBitRateTexts : public CanBusPortTest, public ::testing::WithParamInterface<BitRateCase>
{
};

// A rate that is no positive whole number is refused when set, with a line
// naming it and the rate kept, and the port opens at the rate kept; numbers
// are left for the back-end to judge at the open. A port without a rate
// keeps the bus's own.
TEST_P(CanBitRateTexts, TextsThatAreNoNumberAreRefusedWhenSet)
{
    const BitRateCase& row = GetParam();
    const QString text = QString::fromLatin1(row.text);
    Plugin_Com_Port* fresh = canPort(testCan, QStringLiteral("bus1"));
    Plugin_Com_Port* port = canPort(testCan, QStringLiteral("bus0"), QStringLiteral("250000"));
    log->clear();
    EXPECT_EQ(fresh->setKavrioProperty(QStringLiteral("baudrate"), text), QVariant(QString::fromLatin1(row.refused ? "" : row.text)));
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("baudrate"), text), QVariant(QString::fromLatin1(row.reads)));
    if (!row.refused) {
        EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
        return;
    }
    const QString line = QStringLiteral("PCom_CanBus_Port: baudrate '%1' is not a positive number, %2 kept").arg(text);
    EXPECT_EQ(errors(), QStringList({line.arg(QStringLiteral("the bus's own rate")), line.arg(QStringLiteral("250000"))}));
    ASSERT_TRUE(connectPort(port));
    EXPECT_TRUE(log->contains(QStringLiteral("Plugin: kavriotest, connected to bus0 at 250000 baud")));
}

INSTANTIATE_TEST_SUITE_P(Texts, CanBitRateTexts,
                         ::testing::Values(BitRateCase{"fast", "250000", true}, BitRateCase{"-5", "250000", true},
                                           BitRateCase{"0", "250000", true}, BitRateCase{"500k", "250000", true},
                                           BitRateCase{"125000", "125000", false}, BitRateCase{"", "", false},
                                           BitRateCase{"3000000000", "3000000000", false}));

// Errors that the device reports while open: codes 1 to 7 are logged with the
// device's error text, 0 is not; the port stays open.
TEST_F(CanBusPortTest, DeviceErrorsOneToSevenAreLogged)
{
    Plugin_Com_Port* port = canPort(testCan, QStringLiteral("bus0"));
    ASSERT_TRUE(connectPort(port));
    auto* bus = port->findChild<QCanBusDevice*>();
    ASSERT_NE(bus, nullptr);
    // A real error first, so that the device has a text to tell.
    EXPECT_EQ(port->writeRawData("123456789abc", 12, 0x10u), -1);
    const QString line = QStringLiteral("PCom_CanBus_Port: Cannot write a CAN FD frame while CAN FD is off");
    EXPECT_EQ(errors(), QStringList({line}));
    for (int code = QCanBusDevice::NoError; code <= QCanBusDevice::TimeoutError; ++code) {
        log->clear();
        emit bus->errorOccurred(QCanBusDevice::CanBusError(code));
        EXPECT_EQ(errors(), code > 0 ? QStringList({line}) : QStringList()) << code;
    }
    EXPECT_TRUE(port->opened());
}

TEST_F(CanBusPortTest, WritesOnAClosedPortFail)
{
    Plugin_Com_Port* port = canPort(testCan, QStringLiteral("bus0"));
    log->clear();
    EXPECT_EQ(port->writeByteStream("abc", 3, 0x10u), -1);
    EXPECT_EQ(errors(), QStringList({QStringLiteral("PCom_CanBus_Port: 3 byte could not be send")}));
    log->clear();
    EXPECT_EQ(port->writeRawData("abc", 3, 0x10u), -1);
    EXPECT_EQ(port->writeByteStream("abc", -1, 0x10u), -1);
    EXPECT_TRUE(log->texts().isEmpty());
}

// Whatever the back-end refuses is no frame sent: -1, the back-end's error is
// logged, and the stream write logs the count too. A negative length sends
// nothing. A refused frame leaves the device's error set for good, which
// must not stop the frames after it.
TEST_F(CanBusPortTest, RefusedFramesAreNotSentAndBlockNothingAfterThem)
{
    CanBusPeer peer(testCan, QStringLiteral("bus0"));
    ASSERT_TRUE(peer.start());
    Plugin_Com_Port* port = canPort(testCan, QStringLiteral("bus0"));
    ASSERT_TRUE(connectPort(port));
    log->clear();

    const QString refused = QStringLiteral("PCom_CanBus_Port: Cannot write a CAN FD frame while CAN FD is off");
    const QByteArray twelve(12, 'x');
    EXPECT_EQ(port->writeRawData(twelve.constData(), 12, 0x10u), -1);
    EXPECT_EQ(errors(), QStringList({refused}));
    log->clear();
    EXPECT_EQ(port->writeByteStream(twelve.constData(), 12, 0x10u), -1);
    EXPECT_EQ(errors(), QStringList({refused, QStringLiteral("PCom_CanBus_Port: 12 byte could not be send")}));
    // The 8 bytes beyond "abc" would be read past a 3-byte buffer were the
    // length taken as it came.
    const char small[3] = {'a', 'b', 'c'};
    EXPECT_EQ(port->writeRawData(small, -1, 0x10u), -1);
    EXPECT_EQ(port->writeByteStream(small, -5, 0x10u), -1);
    EXPECT_EQ(errors().size(), 2);
    ASSERT_NE(port->findChild<QCanBusDevice*>()->error(), QCanBusDevice::NoError);

    EXPECT_EQ(port->writeRawData(small, 3, 0x123u), 3);
    EXPECT_EQ(port->writeByteStream("12345678", 8, 0x1FFFFFFFu), 8);
    EXPECT_EQ(port->writeRawData(nullptr, 0, 0x7FFu), 0);
    ASSERT_TRUE(waitFor([&] { return peer.received.size() >= 3; }));
    // Anything else the port had taken would have come before the probes.
    ASSERT_TRUE(peer.join(port));
    ASSERT_EQ(peer.received.size(), 3);
    EXPECT_EQ(peer.received.at(0).frameId(), 0x123u);
    EXPECT_EQ(peer.received.at(0).payload(), QByteArray("abc"));
    EXPECT_FALSE(peer.received.at(0).hasExtendedFrameFormat());
    EXPECT_EQ(peer.received.at(1).frameId(), 0x1FFFFFFFu);
    EXPECT_TRUE(peer.received.at(1).hasExtendedFrameFormat());
    EXPECT_EQ(peer.received.at(1).payload(), QByteArray("12345678"));
    EXPECT_EQ(peer.received.at(2).frameId(), 0x7FFu);
    EXPECT_TRUE(peer.received.at(2).payload().isEmpty());
    for (const QCanBusFrame& frame : qAsConst(peer.received))
        EXPECT_EQ(frame.frameType(), QCanBusFrame::DataFrame);
}

// One frame per read: a short buffer keeps the head of its frame, a remote
// request and an empty frame read 0, an error frame reads -1 with the
// identifier 0xFFFFFFFF and is logged, and the frames behind it are
// announced again.
TEST_F(CanBusPortTest, ReadsOneFramePerCall)
{
    CanBusPeer peer(testCan, QStringLiteral("bus0"));
    ASSERT_TRUE(peer.start());
    Plugin_Com_Port* port = canPort(testCan, QStringLiteral("bus0"));
    ASSERT_TRUE(connectPort(port));
    int announced = 0;
    QObject::connect(port, &Plugin_Com_Port::readyRead, [&] { ++announced; });

    ASSERT_TRUE(peer.write(QCanBusFrame(0x7FFu, QByteArray("12345678"))));
    ASSERT_TRUE(peer.write(remoteRequest(0x123u)));
    ASSERT_TRUE(peer.write(errorFrame(QCanBusFrame::BusOffError)));
    ASSERT_TRUE(peer.write(QCanBusFrame(0x1FFFFFFFu, QByteArray("xyz"))));
    ASSERT_TRUE(peer.write(QCanBusFrame(0u, QByteArray())));
    ASSERT_TRUE(waitFor([&] { return announced == 1; }));

    char buffer[8] = {};
    unsigned int id = untouchedId;
    EXPECT_EQ(port->readRawData(buffer, 3, &id), 3);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("123"));
    EXPECT_EQ(id, 0x7FFu);
    EXPECT_EQ(port->readByteStream(buffer, 8, &id), 0);
    EXPECT_EQ(id, 0x123u);
    EXPECT_EQ(port->readRawData(buffer, 8, &id), -1);
    EXPECT_EQ(id, errorFrameId);
    EXPECT_EQ(errors(), QStringList({QStringLiteral("PCom_CanBus_Port: test bus error 0x40")}));
    ASSERT_TRUE(waitFor([&] { return announced == 2; }));
    EXPECT_EQ(port->readRawData(buffer, 8, nullptr), 3);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("xyz"));
    EXPECT_EQ(port->readRawData(buffer, 8, &id), 0);
    EXPECT_EQ(id, 0u);
    id = untouchedId;
    EXPECT_EQ(port->readRawData(buffer, 8, &id), -1);
    EXPECT_EQ(id, untouchedId);
    // An announcement the reads had left queued would run before this.
    ASSERT_TRUE(runPostedEvents());
    EXPECT_EQ(announced, 2);
}

// Random frames (standard and extended identifiers, 0 to 8 bytes, remote
// requests and error frames mixed in) in random batches, read the way the
// data-message handler reads (until -1) into buffers of random size, null
// and negative ones included: every frame comes out once, in order, with its
// identifier and the head of its payload that fits.
TEST_F(CanBusPortTest, SeededRandomFramesReadBackExactly)
{
    CanBusPeer peer(testCan, QStringLiteral("bus1"));
    ASSERT_TRUE(peer.start());
    Plugin_Com_Port* port = canPort(testCan, QStringLiteral("bus1"));
    ASSERT_TRUE(connectPort(port));

    QRandomGenerator generator(20260412);
    struct Read
    {
        int count;
        unsigned int id;
        QByteArray bytes;
        int maxLength;
    };
    QVector<Read> reads;
    QObject::connect(port, &Plugin_Com_Port::readyRead, [&] {
        for (;;) {
            const int maxLength = generator.bounded(-2, 11);
            char buffer[16];
            unsigned int id = untouchedId;
            const bool noBuffer = generator.bounded(10) == 0;
            const int count = port->readRawData(noBuffer ? nullptr : buffer, maxLength, &id);
            if (count < 0 && id == untouchedId)
                break;
            reads.append({count, id, count > 0 ? QByteArray(buffer, count) : QByteArray(), noBuffer ? 0 : maxLength});
            if (count < 0)
                break;
        }
    });

    QVector<QCanBusFrame> sent;
    for (int batch = 0; batch < 200; ++batch) {
        const int frames = generator.bounded(1, 30);
        for (int i = 0; i < frames; ++i) {
            const int pick = generator.bounded(20);
            QCanBusFrame frame;
            if (pick == 0) {
                frame = errorFrame(QCanBusFrame::FrameErrors(generator.bounded(1, 0x3FF)));
            } else if (pick == 1) {
                frame = remoteRequest(generator.bounded(0x800));
            } else {
                const quint32 id = pick % 2 ? generator.bounded(0x800) : generator.bounded(0x20000000);
                QByteArray payload(generator.bounded(9), Qt::Uninitialized);
                for (char& byte : payload)
                    byte = char(generator.bounded(256));
                frame = QCanBusFrame(id, payload);
            }
            ASSERT_TRUE(peer.write(frame));
            sent.append(frame);
        }
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return reads.size() >= sent.size(); }));
    // Deliveries and announcements still queued would run before this.
    ASSERT_TRUE(runPostedEvents());
    ASSERT_EQ(reads.size(), sent.size());

    int errorFrames = 0;
    for (int i = 0; i < sent.size(); ++i) {
        const QCanBusFrame& frame = sent.at(i);
        const Read& read = reads.at(i);
        if (frame.frameType() == QCanBusFrame::ErrorFrame) {
            ++errorFrames;
            EXPECT_EQ(read.count, -1) << i;
            EXPECT_EQ(read.id, errorFrameId) << i;
            continue;
        }
        const QByteArray payload = frame.payload();
        const int fits = std::clamp(payload.size(), 0, std::max(read.maxLength, 0));
        ASSERT_EQ(read.count, fits) << i;
        EXPECT_EQ(read.id, frame.frameId()) << i;
        EXPECT_EQ(read.bytes, payload.left(fits)) << i;
    }
    EXPECT_GT(errorFrames, 0);
    EXPECT_EQ(errors().size(), errorFrames);
}

class CanBusClosing : public CanBusPortTest, public ::testing::WithParamInterface<std::pair<const char*, const char*>>
{
};

// Frames that arrive while the port closes are dropped, whether it closes
// between two passes of the event loop or from a receiver of readyRead, in
// the middle of the back-end's delivery. Opened again, the port reads what
// comes next.
TEST_P(CanBusClosing, DropsFramesArrivingWhileClosing)
{
    const QString plugin = QString::fromLatin1(GetParam().first);
    const QString interfaceName = QString::fromLatin1(GetParam().second);
    CanBusPeer peer(plugin, interfaceName);
    ASSERT_TRUE(peer.start());
    // A second device on the bus: once it has a frame the peer sent last,
    // the bus has handed on everything the peer sent before.
    CanBusPeer listener(plugin, interfaceName);
    ASSERT_TRUE(listener.start());
    ASSERT_TRUE(listener.join(peer.device()));
    Plugin_Com_Port* port = canPort(plugin, interfaceName);
    ASSERT_TRUE(connectPort(port));
    ASSERT_TRUE(peer.join(port));
    QVector<unsigned int> readIds;
    QObject::connect(port, &Plugin_Com_Port::readyRead, [&] {
        char buffer[8];
        unsigned int id = 0;
        if (port->readRawData(buffer, 8, &id) >= 0)
            readIds.append(id);
        port->setKavrioProperty(QStringLiteral("connect"), false);
    });
    QPointer<QCanBusDevice> first = port->findChild<QCanBusDevice*>();
    ASSERT_FALSE(first.isNull());

    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(peer.write(QCanBusFrame(0x100u + i, QByteArray(8, char(i)))));
    ASSERT_TRUE(waitFor([&] { return !port->opened(); }));
    // Its device gone, nothing it still held can reach the port.
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }));
    EXPECT_EQ(readIds, QVector<unsigned int>{0x100u});

    ASSERT_TRUE(connectPort(port));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(peer.write(QCanBusFrame(0x200u + i, QByteArray(2, char(i)))));
    port->close();
    // All 50 are through the bus before the port opens again.
    ASSERT_TRUE(listener.join(peer.device()));
    EXPECT_EQ(readIds.size(), 1);

    ASSERT_TRUE(connectPort(port));
    ASSERT_TRUE(peer.join(port));
    ASSERT_TRUE(peer.write(QCanBusFrame(0x300u, QByteArray("on"))));
    ASSERT_TRUE(waitFor([&] { return readIds.size() == 2; }));
    EXPECT_EQ(readIds, (QVector<unsigned int>{0x100u, 0x300u}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Buses, CanBusClosing,
                         ::testing::Values(std::make_pair("virtualcan", "can0"), std::make_pair("kavriotest", "bus0")));

TEST_F(CanBusPortTest, PropertyWriteLogsOnlyChangesAndOpensOnce)
{
    Plugin_Com_Port* port = makePort(QStringLiteral("canBus"));
    port->setKavrioProperty(QStringLiteral("connect"), false);
    port->setKavrioProperty(QStringLiteral("plugin"), QStringLiteral("PCom_Basic::canBus"));
    EXPECT_TRUE(log->texts().isEmpty());

    port->setKavrioProperty(QStringLiteral("interface"), testCan);
    port->setKavrioProperty(QStringLiteral("device"), QStringLiteral("bus0"));
    log->clear();
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("baudrate"), 250000), QVariant(QStringLiteral("250000")));
    EXPECT_EQ(log->texts(QvLog_Interface::Type_debug),
              QStringList({QStringLiteral("Plugin_Com_Port(bus0)::setKavrioProperty(baudrate, 250000) ")}));

    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("connect"), true), QVariant(true));
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("connect"), true), QVariant(true));
    EXPECT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    EXPECT_EQ(port->findChildren<QCanBusDevice*>().size(), 1);
    EXPECT_EQ(log->texts(QvLog_Interface::Type_info),
              QStringList({QStringLiteral("Plugin: kavriotest, connected to bus0 at 250000 baud")}));
}

// The copy stands on a fresh device of its own and gets the Qt plug-in
// through its "interface" row, as the property copy sets the rows in order;
// removing it with its device leaves the original as it was.
TEST_F(CanBusPortTest, CopyGetsTheQtPluginThroughItsRow)
{
    Plugin_Com_Port* port = canPort(testCan, QStringLiteral("bus1"), QStringLiteral("125000"));
    auto* copy = dynamic_cast<Plugin_Com_Port*>(port->createInstance());
    ASSERT_NE(copy, nullptr);
    Plugin_Com_Device* copyDevice = copy->getDevice();
    ASSERT_NE(copyDevice, port->getDevice());
    EXPECT_EQ(copy->getKavrioProperty(QStringLiteral("interface")), QVariant(QString()));
    copy->cloneProperties(port);
    for (const char* row : {"interface", "device", "baudrate", "connect"})
        EXPECT_EQ(copy->getKavrioProperty(QString::fromLatin1(row)), port->getKavrioProperty(QString::fromLatin1(row)))
            << row;
    EXPECT_EQ(optionsOf(copy, QStringLiteral("device")), QStringList({"bus0", "bus1", "failconnect"}));
    copyDevice->deletePort(copy);
    copyDevice->getPlugin()->deleteDevice(copyDevice);

    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("interface")), QVariant(testCan));
    EXPECT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
}
