// The PCAN plug-in as the workbench loads it, on the stand-in adapter
// library: its kinds, metadata and resources, the port's property rows with
// their bad input, opens that fail and say why, writes that the adapter
// takes only in part or refuses, errors that reach the port on the GUI
// thread, frames lost and bus states told in the log (and steady traffic
// that loses and tells nothing), and receive threads that go with their
// ports.
#include "PcanFixture.h"

#include "KavrioProperty.h"
#include "PluginInterface_Com.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "Version.h"

#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using PcanPort = PcanFixture;

TEST_F(PcanPort, PluginMakesThePeakCanKindOnly)
{
    PluginInterface_Com* com = plugin();
    EXPECT_EQ(com->getPluginName(), QStringLiteral("PCom_Pcan"));
    for (const QString& kind : {QStringLiteral("peakCan"), QString()}) {
        Plugin_Com_Device* made = device(kind);
        ASSERT_NE(made, nullptr) << kind.toStdString();
        EXPECT_EQ(made->getDocPath(), QStringLiteral(":/PCom_Pcan/peakCan"));
    }
    for (const QString& kind : {QStringLiteral("PeakCan"), QStringLiteral("com"), QStringLiteral("canBus")})
        EXPECT_EQ(com->createDevice(nullptr, kind), nullptr) << kind.toStdString();

    QList<Plugin_Com_Device*> devices{nullptr};
    com->createDevices(devices);
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices.first(), nullptr);
    ASSERT_NE(devices.last(), nullptr);
    EXPECT_EQ(devices.last()->getDocPath(), QStringLiteral(":/PCom_Pcan/peakCan"));
    com->deleteDevice(devices.last());
    com->deleteDevice(nullptr);

    for (const char* file : {"help/main.html", "help/brief.html", "images/toolIcon.png"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/PCom_Pcan/peakCan/%1").arg(QLatin1String(file)))) << file;

    QPluginLoader loader(QStringLiteral(KAVRIO_PLUGIN_DIR "/PCom_Pcan.so"));
    const QJsonObject metaData = loader.metaData();
    EXPECT_EQ(metaData.value(QStringLiteral("IID")).toString(), QStringLiteral("org.kavrio.PluginInterface_Com.PeakCan"));
    EXPECT_EQ(metaData.value(QStringLiteral("className")).toString(), QStringLiteral("PCom_Pcan"));
}

TEST_F(PcanPort, PortRowsAndValues)
{
    Plugin_Com_Port* port = makePort();
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->isIdBased());
    EXPECT_TRUE(port->isDataHandlerSupported(QStringLiteral("dataMessageHandler")));
    EXPECT_FALSE(port->isDataHandlerSupported(QStringLiteral("DataMessageHandler")));
    EXPECT_TRUE(port->streamMode);
    EXPECT_EQ(port->maxWriteSize, 8);
    QStringList names;
    for (KavrioProperty* row : port->getKavrioProperties())
        names << row->getName();
    EXPECT_EQ(names, QStringList({QStringLiteral("plugin"), QStringLiteral("interface"), QStringLiteral("device"),
                                  QStringLiteral("baudrate"), QStringLiteral("connect")}));
    EXPECT_EQ(port->kavrioProperty(QStringLiteral("device"))->getOptions().keys(),
              QStringList({QStringLiteral("DNGBUS1"), QStringLiteral("USBBUS1"), QStringLiteral("USBBUS2")}));
    EXPECT_EQ(port->kavrioProperty(QStringLiteral("baudrate"))->getOptions().size(), 14);
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("plugin")).toString(), QStringLiteral("PCom_Pcan::peakCan"));
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("interface")).toString(), QStringLiteral("PEAKCAN"));
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("device")).toString(), QStringLiteral("NONEBUS"));
    EXPECT_EQ(port->getKavrioProperty(QStringLiteral("baudrate")).toInt(), 1000000);
    EXPECT_FALSE(port->getKavrioProperty(QStringLiteral("connect")).toBool());
    // The old files' adapter name is taken and ignored.
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("interface"), QStringLiteral("PEAKCAN")).toString(),
              QStringLiteral("PEAKCAN"));
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("interface"), QStringLiteral("other")).toString(),
              QStringLiteral("PEAKCAN"));
    // "NONEBUS" does not open.
    EXPECT_FALSE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    EXPECT_TRUE(standInCalls().filter(QStringLiteral("CAN_Initialize")).isEmpty());
}

struct PropertyCase
{
    const char* name;
    QString property;
    QVariant value;
    QVariant readBack;
    QString error; // the error line expected, empty for none
};

// From a port on "USBBUS2" at 250000.
TEST_F(PcanPort, DeviceAndBaudrateValues)
{
    const QString keptError = QStringLiteral("PCom_Pcan_Port: baudrate '%1' is not a positive number, 250000 kept");
    const std::vector<PropertyCase> cases{
        {"known channel", QStringLiteral("device"), QStringLiteral("USBBUS1"), QStringLiteral("USBBUS1"), QString()},
        {"unknown channel", QStringLiteral("device"), QStringLiteral("FOOBUS"), QStringLiteral("NONEBUS"), QString()},
        {"other case", QStringLiteral("device"), QStringLiteral("usbbus1"), QStringLiteral("NONEBUS"), QString()},
        {"exact rate", QStringLiteral("baudrate"), QStringLiteral("125000"), 125000, QString()},
        {"rate as number", QStringLiteral("baudrate"), 500000, 500000, QString()},
        {"between rates", QStringLiteral("baudrate"), QStringLiteral("90000"), 95000, QString()},
        {"above all rates", QStringLiteral("baudrate"), QStringLiteral("2000000"), 1000000, QString()},
        {"below all rates", QStringLiteral("baudrate"), QStringLiteral("1"), 5000, QString()},
        {"empty text", QStringLiteral("baudrate"), QString(), 250000, QString()},
        {"not a number", QStringLiteral("baudrate"), QStringLiteral("fast"), 250000, keptError.arg(QStringLiteral("fast"))},
        {"negative", QStringLiteral("baudrate"), QStringLiteral("-5"), 250000, keptError.arg(QStringLiteral("-5"))},
        {"zero", QStringLiteral("baudrate"), QStringLiteral("0"), 250000, keptError.arg(QStringLiteral("0"))},
        {"too large", QStringLiteral("baudrate"), QStringLiteral("99999999999"), 250000,
         keptError.arg(QStringLiteral("99999999999"))},
    };
    for (const PropertyCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        Plugin_Com_Port* port = makePort();
        port->setKavrioProperty(QStringLiteral("device"), QStringLiteral("USBBUS2"));
        port->setKavrioProperty(QStringLiteral("baudrate"), 250000);
        log->clear();
        EXPECT_EQ(port->setKavrioProperty(entry.property, entry.value).toString(), entry.readBack.toString());
        EXPECT_EQ(port->getKavrioProperty(entry.property).toString(), entry.readBack.toString());
        EXPECT_EQ(log->texts(QvLog_Interface::Type_error),
                  entry.error.isEmpty() ? QStringList() : QStringList(entry.error));
    }
}

TEST_F(PcanPort, OpenPortKeepsChannelAndRate)
{
    Plugin_Com_Port* port = makePort();
    port->setKavrioProperty(QStringLiteral("device"), QStringLiteral("USBBUS1"));
    port->setKavrioProperty(QStringLiteral("baudrate"), QStringLiteral("500000"));
    ASSERT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    std::uint32_t arguments[4];
    ASSERT_TRUE(PcanStandIn_InitArguments(usbBus1, arguments));
    EXPECT_EQ(arguments[0], 0x001Cu);
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("device"), QStringLiteral("USBBUS2")).toString(),
              QStringLiteral("USBBUS1"));
    EXPECT_EQ(port->setKavrioProperty(QStringLiteral("baudrate"), QStringLiteral("125000")).toInt(), 500000);
    EXPECT_FALSE(port->kavrioProperty(QStringLiteral("device"))->isWritable());
    EXPECT_FALSE(port->kavrioProperty(QStringLiteral("baudrate"))->isWritable());
    EXPECT_TRUE(port->kavrioProperty(QStringLiteral("connect"))->isWritable());
    EXPECT_FALSE(port->setKavrioProperty(QStringLiteral("connect"), false).toBool());
    EXPECT_FALSE(PcanStandIn_IsInitialised(usbBus1));
    EXPECT_TRUE(port->kavrioProperty(QStringLiteral("device"))->isWritable());
}

struct FailingOpen
{
    const char* name;
    QString device; // empty: never set
    bool readOnly;  // open(read) rather than "connect"
    bool refuseInitialize;
    QString line;
};

// Each failing open logs one error line: the channel asked for and why.
TEST_F(PcanPort, FailingOpensSayWhyOnce)
{
    PcanStandIn_SetCondition(usbBus2, 2);
    const QString refused = QStringLiteral("the adapter refused it: stand-in status 0x%1 (language 0)");
    const std::vector<FailingOpen> cases{
        {"no channel", QString(), false, false,
         QStringLiteral("PCom_Pcan_Port(NONEBUS): cannot open: no channel chosen")},
        {"unknown channel", QStringLiteral("FOOBUS"), false, false,
         QStringLiteral("PCom_Pcan_Port(FOOBUS): cannot open: unknown channel")},
        {"unknown read only", QStringLiteral("usbbus1"), true, false,
         QStringLiteral("PCom_Pcan_Port(usbbus1): cannot open: unknown channel")},
        {"absent channel", QStringLiteral("USBBUS3"), false, false,
         QStringLiteral("PCom_Pcan_Port(USBBUS3): cannot open: channel not present")},
        {"absent read only", QStringLiteral("USBBUS3"), true, false,
         QStringLiteral("PCom_Pcan_Port(USBBUS3): cannot open: ") + refused.arg(QStringLiteral("4000000"))},
        {"occupied channel", QStringLiteral("USBBUS2"), false, false,
         QStringLiteral("PCom_Pcan_Port(USBBUS2): cannot open: channel in use by another application")},
        {"initialize refused", QStringLiteral("USBBUS1"), false, true,
         QStringLiteral("PCom_Pcan_Port(USBBUS1): cannot open: ") + refused.arg(QStringLiteral("8000"))},
    };
    for (const FailingOpen& entry : cases) {
        SCOPED_TRACE(entry.name);
        Plugin_Com_Port* port = makePort();
        if (!entry.device.isEmpty())
            port->setKavrioProperty(QStringLiteral("device"), entry.device);
        PcanStandIn_ForceResult("CAN_Initialize", 0,
                                entry.refuseInitialize ? PcanStandIn_illegalParameterValue : PcanStandIn_ok);
        log->clear();
        if (entry.readOnly)
            EXPECT_FALSE(port->open(Plugin_Com_Port::OpenModeFlag_read));
        else
            EXPECT_FALSE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
        EXPECT_FALSE(port->getKavrioProperty(QStringLiteral("connect")).toBool());
        EXPECT_EQ(log->texts(QvLog_Interface::Type_error), QStringList(entry.line));
    }
    PcanStandIn_ForceResult("CAN_Initialize", 0, PcanStandIn_ok);

    // A known name after an unknown one opens without a word.
    Plugin_Com_Port* port = makePort();
    port->setKavrioProperty(QStringLiteral("device"), QStringLiteral("FOOBUS"));
    port->setKavrioProperty(QStringLiteral("device"), QStringLiteral("USBBUS1"));
    log->clear();
    EXPECT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    EXPECT_TRUE(log->texts(QvLog_Interface::Type_error).isEmpty());
}

TEST_F(PcanPort, ByteStreamOfTenSendsEightAndLogsTwo)
{
    Plugin_Com_Port* port = openPort(QStringLiteral("USBBUS1"));
    ASSERT_NE(port, nullptr);
    log->clear();
    EXPECT_EQ(port->writeByteStream("0123456789", 10, 0x321), 8);
    EXPECT_EQ(log->texts(QvLog_Interface::Type_error),
              QStringList({QStringLiteral("PCom_Pcan_Port: 2 byte could not be send")}));
    ASSERT_EQ(PcanStandIn_WrittenCount(usbBus1), 1);
    PcanStandInMessage written;
    ASSERT_TRUE(PcanStandIn_Written(usbBus1, 0, &written));
    EXPECT_EQ(written.length, 8);
    EXPECT_EQ(written.id, 0x321u);
    // The family without identifiers does nothing.
    EXPECT_EQ(port->writeRawData("ab", 2), 0);
    EXPECT_EQ(port->writeByteStream("ab", 2), 0);
    char buffer[8];
    EXPECT_EQ(port->readRawData(buffer, 8), 0);
    EXPECT_EQ(port->readByteStream(buffer, 8), 0);
    EXPECT_EQ(PcanStandIn_WrittenCount(usbBus1), 1);
}

// A frame the adapter refuses is not sent: the raw write answers -1, the
// stream write 0 with the whole count logged.
TEST_F(PcanPort, RefusedFrameIsNotCountedAsSent)
{
    Plugin_Com_Port* port = openPort(QStringLiteral("USBBUS1"));
    ASSERT_NE(port, nullptr);
    PcanStandIn_ForceResult("CAN_Write", 0, PcanStandIn_busPassive);
    log->clear();
    EXPECT_EQ(port->writeRawData("abc", 3, 0x10), -1);
    EXPECT_EQ(port->writeByteStream("abc", 3, 0x10), 0);
    EXPECT_EQ(log->texts(QvLog_Interface::Type_error),
              QStringList({QStringLiteral("PCom_Pcan_Port: 3 byte could not be send")}));
    PcanStandIn_ForceResult("CAN_Write", 0, PcanStandIn_ok);
    EXPECT_EQ(port->writeRawData("abc", -2, 0x10), -1);
    EXPECT_EQ(PcanStandIn_WrittenCount(usbBus1), 0);
    EXPECT_EQ(port->writeRawData("abc", 3, 0x10), 3);
    EXPECT_EQ(port->writeRawData(nullptr, 0, 0x11), 0);
    EXPECT_EQ(PcanStandIn_WrittenCount(usbBus1), 2);
}

TEST_F(PcanPort, ReceiveObjectErrorsReachThePortOnTheGuiThread)
{
    Plugin_Com_Port* port = openPort(QStringLiteral("USBBUS1"));
    ASSERT_NE(port, nullptr);
    QVector<int> codes;
    QObject context;
    QObject::connect(port, &Plugin_Com_Port::error, &context, [&](Plugin_Com_Port::Error code) {
        EXPECT_EQ(QThread::currentThread(), context.thread());
        codes << int(code);
    });
    PcanStandIn_SetStatus(usbBus1, PcanStandIn_busOff, 0, true);
    ASSERT_TRUE(waitFor([&] { return !codes.isEmpty(); }));
    EXPECT_EQ(codes, QVector<int>{17});
}

// Frames lost on receiving are logged with their count, whether anyone
// listens to the port's error signal or not: first a burst beyond the pool
// that nobody reads, then one beyond the adapter's own receive queue.
TEST_F(PcanPort, LostFramesAreLoggedWithTheirCount)
{
    Plugin_Com_Port* port = openPort(QStringLiteral("USBBUS1"));
    ASSERT_NE(port, nullptr);
    log->clear();
    auto drain = [port] {
        int frames = 0;
        char data[8];
        unsigned int id = 0;
        while (port->readRawData(data, 8, &id) >= 0)
            ++frames;
        return frames;
    };
    const std::vector<PcanStandInMessage> flood(1500, message(0x10, QByteArray("x")));
    ASSERT_TRUE(PcanStandIn_Inject(usbBus1, flood.data(), 1500));
    const QString poolLine = QStringLiteral("PCom_Pcan_Port(USBBUS1): 500 received frames lost (receive pool full)");
    ASSERT_TRUE(waitFor([&] { return !log->texts().isEmpty(); }));
    EXPECT_EQ(log->texts(QvLog_Interface::Type_warning), QStringList(poolLine));
    EXPECT_EQ(drain(), 1000);

    PcanStandIn_SetQueueCapacity(usbBus1, 100);
    ASSERT_TRUE(PcanStandIn_Inject(usbBus1, flood.data(), 150));
    // Within a second of the first line it is held, then written.
    ASSERT_TRUE(waitFor([&] { return log->texts().size() == 2; }));
    const QString queueLine = QStringLiteral("PCom_Pcan_Port(USBBUS1): frames lost in the adapter's receive queue");
    EXPECT_EQ(log->texts(QvLog_Interface::Type_warning), QStringList({poolLine, queueLine}));
    EXPECT_EQ(drain(), 100);
}

// Bus off is logged once however long it lasts, and so is its end.
TEST_F(PcanPort, BusOffAndItsEndAreLogged)
{
    Plugin_Com_Port* port = openPort(QStringLiteral("USBBUS1"));
    ASSERT_NE(port, nullptr);
    log->clear();
    const QStringList busOff(QStringLiteral("PCom_Pcan_Port(USBBUS1): bus off"));
    PcanStandIn_SetStatus(usbBus1, PcanStandIn_busOff, PcanStandIn_busOff, true);
    ASSERT_TRUE(waitFor([&] { return !log->texts().isEmpty(); }));
    EXPECT_EQ(log->texts(QvLog_Interface::Type_warning), busOff);
    EXPECT_EQ(port->writeByteStream("abc", 3, 0x10), 0);
    PcanStandIn_SetStatus(usbBus1, PcanStandIn_busOff, PcanStandIn_busOff, true);

    PcanStandIn_SetStatus(usbBus1, PcanStandIn_receiveQueueEmpty, 0, false);
    const PcanStandInMessage frame = message(0x10, QByteArray("x"));
    ASSERT_TRUE(PcanStandIn_Inject(usbBus1, &frame, 1));
    ASSERT_TRUE(waitFor([&] { return !log->texts(QvLog_Interface::Type_info).isEmpty(); }));
    EXPECT_EQ(log->texts(QvLog_Interface::Type_info), QStringList(QStringLiteral("PCom_Pcan_Port(USBBUS1): bus ok")));
    EXPECT_EQ(log->texts(QvLog_Interface::Type_warning), busOff);
    EXPECT_EQ(log->texts(QvLog_Interface::Type_error),
              QStringList(QStringLiteral("PCom_Pcan_Port: 3 byte could not be send")));
}

// Frames at 4000 a second, read on readyRead as the data road reads them:
// every frame arrives, in order, and nothing is logged. The feeder keeps
// the rate; after a stall of its own it starts its schedule afresh rather
// than catching up in one burst. It never runs more than half the receive
// pool ahead of the reader: a reader the machine holds up would otherwise
// lose frames to the pool's overflow, which is told, not a fault.
TEST_F(PcanPort, FourThousandFramesASecondArriveWholeAndQuietly)
{
    Plugin_Com_Port* port = openPort(QStringLiteral("USBBUS1"));
    ASSERT_NE(port, nullptr);
    log->clear();
    constexpr std::uint32_t total = 8000;
    constexpr std::uint32_t framesPerMs = 4;
    constexpr std::uint32_t window = 500;
    std::vector<unsigned int> ids;
    ids.reserve(total);
    std::atomic<std::uint32_t> read{0};
    std::atomic<bool> stop{false};
    QObject context;
    QObject::connect(port, &Plugin_Com_Port::readyRead, &context, [&] {
        char data[8];
        unsigned int id = 0;
        while (port->readRawData(data, 8, &id) >= 0)
            ids.push_back(id);
        read = std::uint32_t(ids.size());
    });
    std::thread feeder([&read, &stop] {
        using namespace std::chrono;
        auto next = steady_clock::now();
        for (std::uint32_t index = 0; index < total && !stop; index += framesPerMs) {
            while (index - std::min(read.load(), index) >= window && !stop) {
                std::this_thread::sleep_for(milliseconds(1));
                next = steady_clock::now();
            }
            PcanStandInMessage frames[framesPerMs];
            for (std::uint32_t offset = 0; offset < framesPerMs; ++offset) {
                const std::uint32_t number = index + offset;
                frames[offset] = message(number, QByteArray(reinterpret_cast<const char*>(&number), 4));
            }
            PcanStandIn_Inject(usbBus1, frames, int(framesPerMs));
            next += milliseconds(1);
            const auto now = steady_clock::now();
            if (now > next + milliseconds(50))
                next = now;
            else
                std::this_thread::sleep_until(next);
        }
    });
    const bool arrived = waitFor([&] { return ids.size() >= total; });
    stop = true;
    feeder.join();
    ASSERT_TRUE(arrived) << ids.size() << " of " << total;
    ASSERT_TRUE(runPostedEvents());
    ASSERT_EQ(ids.size(), size_t(total));
    for (std::uint32_t index = 0; index < total; ++index)
        ASSERT_EQ(ids[index], index);
    EXPECT_TRUE(log->texts().isEmpty()) << log->texts().join(QLatin1Char('|')).toStdString();
}

// Every documentation request and every port brings a receive thread; none
// may outlive its port.
TEST_F(PcanPort, NoReceiveThreadOutlivesItsPort)
{
    Plugin_Com_Device* templateDevice = device();
    // The plug-in and the library are loaded; threads of Qt's own may start
    // on first use, so one request comes first. A thread that was waited
    // for may still be leaving the process for a moment, and one of Qt's or
    // of an earlier test may end meanwhile: the count must come back to at
    // most what it was.
    EXPECT_FALSE(templateDevice->getChildPropertyDoc(Version(2, 38, 0)).isEmpty());
    const int before = threadCount();
    for (int request = 0; request < 50; ++request)
        templateDevice->getChildPropertyDoc(Version(2, 38, 0));
    EXPECT_TRUE(waitFor([&] { return threadCount() <= before; })) << threadCount() << " threads, " << before << " before";

    for (int round = 0; round < 20; ++round) {
        Plugin_Com_Port* port = openPort(QStringLiteral("USBBUS1"));
        ASSERT_NE(port, nullptr);
        auto* copy = static_cast<Plugin_Com_Port*>(port->createInstance());
        ASSERT_NE(copy, nullptr);
        Plugin_Com_Device* copyDevice = copy->getDevice();
        copyDevice->deletePort(copy);
        plugin()->deleteDevice(copyDevice);
        deletePort(port);
    }
    EXPECT_TRUE(waitFor([&] { return threadCount() <= before; })) << threadCount() << " threads, " << before << " before";
    EXPECT_FALSE(PcanStandIn_IsInitialised(usbBus1));
}
