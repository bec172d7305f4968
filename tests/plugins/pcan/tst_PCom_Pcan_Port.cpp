// The PCAN plug-in as the workbench loads it, on the stand-in adapter
// library: its kinds, metadata and resources, the port's property rows with
// their bad input, writes that the adapter takes only in part or refuses,
// errors that reach the port on the GUI thread, and receive threads that go
// with their ports.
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
