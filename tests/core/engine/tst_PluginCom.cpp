/*
 * Drives the loopback communication plug-in through the same interfaces a real one offers, so
 * ports can be tested without hardware. The fixture loads the plug-in, makes devices and their
 * ports through it and gives them back in reverse order of dependence. What a test writes to an
 * open port waits there, is announced by readyRead from the event loop, and is then read back as
 * identified frames or as a plain byte stream, depending on the kind. Further tests cover cutting
 * receivers, signals emitted by a worker thread, and the log forwarding that Plugin_Com_Device
 * switches on and off by counting living interfaces.
 */
#include "LogCapture.h"
#include "MessageCapture.h"
#include "PluginInterface_Com.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "WaitLimits.h"

#include <QDomDocument>
#include <QMetaType>
#include <QObject>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// Loads the loopback plug-in and makes devices and ports through it, as the
// communication interface does; hands everything back at the end.
class LoopbackTest : public ::testing::Test
{
protected:
    // A failed assertion here skips the test body but not TearDown, which copes because the lists
    // are still empty and the null plug-in pointer is not used.
    void SetUp() override
    {
        plugin = qobject_cast<PluginInterface_Com*>(PluginManager::load("PCom_Loopback"));
        ASSERT_NE(plugin, nullptr);
    }

    void TearDown() override
    {
        // Ports go before devices, since a port is deleted through the device that made it.
        // Devices in turn are deleted through the plug-in, so unloading comes last.
        for (auto it = ports.rbegin(); it != ports.rend(); ++it)
            it->first->deletePort(it->second);
        for (Plugin_Com_Device* device : devices)
            plugin->deleteDevice(device);
        PluginManager::unloadAll();
    }

    // Returns null for a kind the plug-in does not know, or when the device makes no port. The
    // device is recorded before its port is created, so it is handed back even if that second step
    // fails.
    Plugin_Com_Port* makePort(const QString& kind)
    {
        Plugin_Com_Device* device = plugin->createDevice(nullptr, kind);
        if (!device)
            return nullptr;
        devices.append(device);
        Plugin_Com_Port* port = device->createPort();
        if (port)
            ports.append(qMakePair(device, port));
        return port;
    }

    PluginInterface_Com* plugin = nullptr;
    // What is listed here belongs to the fixture until TearDown; a test that deleted an entry
    // itself would cause a second deletion.
    QList<Plugin_Com_Device*> devices;
    QList<QPair<Plugin_Com_Device*, Plugin_Com_Port*>> ports;
};

TEST_F(LoopbackTest, PluginMakesItsDeviceKindsAndTheirPorts)
{
    QList<Plugin_Com_Device*> templates;
    plugin->createDevices(templates);
    // Added before the size is asserted, so that a wrong count still leaves TearDown with the
    // devices to delete.
    devices += templates;
    ASSERT_EQ(templates.size(), 2);
    EXPECT_EQ(templates[0]->getTreeItemUniqueId(), "loopbackId");
    EXPECT_EQ(templates[1]->getTreeItemUniqueId(), "loopbackStream");
    for (Plugin_Com_Device* device : templates) {
        EXPECT_EQ(device->getPlugin(), plugin);
        EXPECT_EQ(device->getComInterface(), nullptr);
        // A device is no item of a project tree and has no properties.
        EXPECT_EQ(device->getObjectGroup(), "Plugin Com Device");
        EXPECT_TRUE(device->getElementName().isEmpty());
        EXPECT_TRUE(device->getObjectType().isEmpty());
        EXPECT_FALSE(device->setKavrioProperty("device", "x").isValid());
        EXPECT_EQ(device->createInstance(), nullptr);
        EXPECT_EQ(device->availablePorts(), QStringList{"loop0"});
    }
    EXPECT_EQ(plugin->createDevice(nullptr, "com"), nullptr);
    EXPECT_EQ(plugin->getPluginName(), "PCom_Loopback");
}

struct PortCase
{
    // Doubles as the kind passed to createDevice and the object type expected from the port.
    const char* kind;
    bool idBased;
    int maxWriteSize;
};

// GoogleTest finds this by argument lookup and prints the kind for a failing case instead of the
// struct's raw bytes.
void PrintTo(const PortCase& c, std::ostream* out)
{
    *out << c.kind;
}

class LoopbackPort : public LoopbackTest, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(LoopbackPort, IsAPortItemOfItsKind)
{
    const PortCase& c = GetParam();
    Plugin_Com_Port* port = makePort(c.kind);
    ASSERT_NE(port, nullptr);
    // makePort appends the device it creates, so the last entry is the one this port came from.
    EXPECT_EQ(port->getDevice(), devices.last());
    EXPECT_EQ(port->getElementName(), "port");
    EXPECT_EQ(port->getObjectType(), c.kind);
    EXPECT_EQ(port->getTreeItemUniqueId(), "port");
    EXPECT_EQ(port->getObjectGroup(), "Plugin Com Port");
    EXPECT_FALSE(port->acceptsTreeItemChilds());
    EXPECT_TRUE(port->streamMode);
    EXPECT_EQ(port->maxWriteSize, c.maxWriteSize);
    EXPECT_EQ(port->isIdBased(), c.idBased);
    // Handler names are matched with their case: the same word with a capital D is refused below.
    EXPECT_TRUE(port->isDataHandlerSupported("dataMessageHandler"));
    EXPECT_FALSE(port->isDataHandlerSupported("DataMessageHandler"));
    EXPECT_FALSE(port->isDataHandlerSupported(""));
    EXPECT_EQ(port->getKavrioProperty("plugin").toString(), QString("PCom_Loopback::") + c.kind);
    // The caption joins "interface" (which this port lacks) and "device".
    EXPECT_EQ(port->getCaptionText(), ".loop0");
    port->setKavrioProperty("device", "loop7");
    EXPECT_EQ(port->getCaptionText(), ".loop7");

    // The property "connect" opens and closes the port, as on real ports.
    EXPECT_FALSE(port->opened());
    EXPECT_EQ(port->setKavrioProperty("connect", "true"), QVariant(true));
    EXPECT_TRUE(port->opened());
    EXPECT_EQ(port->setKavrioProperty("connect", "false"), QVariant(false));
    EXPECT_FALSE(port->opened());
    // An open without any mode flag is refused and leaves the port closed. The write-only open
    // that follows must succeed, because the export below expects connect="true".
    EXPECT_FALSE(port->open(Plugin_Com_Port::OpenModeFlags()));
    EXPECT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_write));

    // The element of a project file names plug-in and kind, and reading it
    // into a fresh port opens that one too.
    const QString element = port->exportToText(Version(2, 38, 0));
    // Both values come from the steps above: "loop7" replaced the default "loop0", and connect
    // reflects the open port rather than the last text set, which was "false".
    EXPECT_EQ(element, QString("<port plugin=\"PCom_Loopback::%1\" device=\"loop7\" connect=\"true\"/>").arg(c.kind));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(element));
    // The copy gets a device of its own, so its open state can only come from the imported
    // element, not from the first port.
    Plugin_Com_Port* copy = makePort(c.kind);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->importProperties(document.documentElement(), Version(2, 38, 0)));
    EXPECT_TRUE(copy->opened());
    EXPECT_EQ(copy->exportToText(Version(2, 38, 0)), element);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoopbackPort,
                         ::testing::Values(PortCase{"loopbackId", true, 8}, PortCase{"loopbackStream", false, -1}));

TEST_F(LoopbackTest, FramesComeBackWithTheirIdentifiers)
{
    Plugin_Com_Port* port = makePort("loopbackId");
    ASSERT_NE(port, nullptr);
    // Connected before the port opens, so an announcement sent too early would be counted as well.
    QSignalSpy readyRead(port, &Plugin_Com_Port::readyRead);

    // Closed: nothing is taken.
    EXPECT_EQ(port->writeRawData("abc", 3, 0x123u), -1);
    ASSERT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    // Three frames are queued: 3 bytes, none, and 10 bytes. The last is longer than this kind's
    // maxWriteSize of 8 and is still taken whole, so the write itself does not enforce that limit.
    EXPECT_EQ(port->writeRawData("abc", 3, 0x123u), 3);
    EXPECT_EQ(port->writeByteStream(nullptr, 0, 7u), 0);
    EXPECT_EQ(port->writeRawData("0123456789", 10, 0x1FFFFFFFu), 10);
    // Byte operations carry nothing on a port with identified frames.
    EXPECT_EQ(port->writeRawData("xyz", 3), 0);

    // Announced from the event loop, once for everything written before.
    EXPECT_EQ(readyRead.count(), 0);
    // The wait returns at the first signal. The extra round of events after it gives a second
    // announcement the chance to arrive, without which a count of 1 would prove little.
    ASSERT_TRUE(readyRead.wait(waitLimitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(readyRead.count(), 1);

    char buffer[16];
    // Starts with a value that none of the frames carries, so a read that left the identifier
    // untouched would be noticed.
    unsigned int id = 0xFFFFFFFFu;
    // One read returns one frame: 3 bytes, although the buffer has room for 16 and more frames are
    // waiting.
    ASSERT_EQ(port->readRawData(buffer, sizeof buffer, &id), 3);
    EXPECT_EQ(QByteArray(buffer, 3), "abc");
    EXPECT_EQ(id, 0x123u);
    // An empty frame is a frame: count 0 with its identifier.
    EXPECT_EQ(port->readByteStream(buffer, sizeof buffer, &id), 0);
    EXPECT_EQ(id, 7u);
    // A reader with a short buffer gets the head of the frame.
    ASSERT_EQ(port->readRawData(buffer, 4, &id), 4);
    // Four of the ten bytes are handed over. The next read finds nothing, so the other six were
    // dropped together with the frame.
    EXPECT_EQ(QByteArray(buffer, 4), "0123");
    EXPECT_EQ(id, 0x1FFFFFFFu);
    // Nothing waits: a negative count.
    EXPECT_LT(port->readRawData(buffer, sizeof buffer, &id), 0);
    EXPECT_LE(port->readRawData(buffer, sizeof buffer), 0);

    // Closing drops what waits; no announcement follows.
    readyRead.clear();
    // The event loop does not run between this write and the close, so the announcement is still
    // pending when the port closes; processEvents would deliver it if closing did not cancel it.
    EXPECT_EQ(port->writeRawData("q", 1, 1u), 1);
    port->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(readyRead.count(), 0);
    EXPECT_LT(port->readRawData(buffer, sizeof buffer, &id), 0);
}

TEST_F(LoopbackTest, BytesComeBackInOrder)
{
    Plugin_Com_Port* port = makePort("loopbackStream");
    ASSERT_NE(port, nullptr);
    QSignalSpy readyRead(port, &Plugin_Com_Port::readyRead);

    // A closed port answers -1, while an open port answers 0 to the kind of write it does not
    // carry, as seen below.
    EXPECT_EQ(port->writeRawData("hello", 5), -1);
    ASSERT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    EXPECT_EQ(port->writeRawData("hello", 5), 5);
    EXPECT_EQ(port->writeByteStream(" world", 6), 6);
    // Identified frames carry nothing on a byte port.
    EXPECT_EQ(port->writeRawData("id", 2, 5u), 0);

    ASSERT_TRUE(readyRead.wait(waitLimitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(readyRead.count(), 1);

    char buffer[16];
    unsigned int id = 0;
    // The refused read consumes nothing: the stream still begins with "hell" afterwards.
    EXPECT_LT(port->readRawData(buffer, sizeof buffer, &id), 0);
    ASSERT_EQ(port->readRawData(buffer, 4), 4);
    EXPECT_EQ(QByteArray(buffer, 4), "hell");
    // Writes leave no borders in the stream. Of the 5 + 6 = 11 bytes, 4 are gone, and this read
    // joins the "o" of the first write with the whole second one.
    ASSERT_EQ(port->readByteStream(buffer, sizeof buffer), 7);
    EXPECT_EQ(QByteArray(buffer, 7), "o world");
    EXPECT_LE(port->readRawData(buffer, sizeof buffer), 0);
}

TEST_F(LoopbackTest, DisconnectFromAllEndsTheEditAndCutsEveryReceiver)
{
    Plugin_Com_Port* port = makePort("loopbackStream");
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->open(Plugin_Com_Port::OpenModeFlag_readWrite));
    // This spy is itself cut by disconnectFromAll. That it still counts one signal shows that the
    // edit is ended before the receivers are disconnected.
    QSignalSpy stopEdit(port, &AbstractTreeItemQObject::stopEditProperty);
    int before = 0;
    // The lambda refers to a local variable, while the port lives on until TearDown; the
    // disconnect below ends that connection.
    QObject::connect(port, &Plugin_Com_Port::readyRead, [&before] { ++before; });

    port->disconnectFromAll();
    ASSERT_EQ(stopEdit.count(), 1);
    EXPECT_EQ(stopEdit.at(0).at(0).value<AbstractTreeItem*>(), static_cast<AbstractTreeItem*>(port));

    // A new spy is needed because the cut removes existing connections but does not keep later
    // ones from working.
    QSignalSpy after(port, &Plugin_Com_Port::readyRead);
    EXPECT_EQ(port->writeRawData("x", 1), 1);
    ASSERT_TRUE(after.wait(waitLimitMs));
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after.count(), 1);
}

// Records where and what the port's signals deliver.
class Receiver : public QObject
{
    Q_OBJECT

public:
    // Null until the slot has run, so the test can tell "not delivered yet" from "delivered on the
    // wrong thread".
    QThread* readyReadThread = nullptr;
    QThread* errorThread = nullptr;
    int errorCode = 0;

public slots:
    void onReadyRead() { readyReadThread = QThread::currentThread(); }
    void onError(Plugin_Com_Port::Error code)
    {
        errorThread = QThread::currentThread();
        errorCode = code;
    }
};

TEST_F(LoopbackTest, SignalsFromAWorkerThreadReachTheGuiThread)
{
    Plugin_Com_Port* port = makePort("loopbackId");
    ASSERT_NE(port, nullptr);
    // A queued connection copies its arguments by their registered type. Without the registration
    // Qt drops the call and prints a warning, which the message capture below would hold.
    EXPECT_NE(QMetaType::type("Plugin_Com_Port::Error"), int(QMetaType::UnknownType));

    MessageCapture messages;
    Receiver receiver;
    // By the signals' text, the way that needs the registered type name.
    ASSERT_TRUE(QObject::connect(port, SIGNAL(error(Plugin_Com_Port::Error)), &receiver,
                                 SLOT(onError(Plugin_Com_Port::Error))));
    ASSERT_TRUE(QObject::connect(port, SIGNAL(readyRead()), &receiver, SLOT(onReadyRead())));

    // The receiver lives in the GUI thread. An automatic connection compares threads when the
    // signal is emitted, so emitting from the worker turns both calls into queued ones.
    std::unique_ptr<QThread> worker(QThread::create([port] {
        emit port->readyRead();
        emit port->error(Plugin_Com_Port::Error(13));
    }));
    worker->start();
    // Blocks the GUI thread without running its event loop, so the worker has finished while both
    // calls are still in the queue.
    ASSERT_TRUE(worker->wait(waitLimitMs));
    // Queued: nothing arrives before the GUI thread's event loop runs.
    EXPECT_EQ(receiver.errorThread, nullptr);

    EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.errorThread && receiver.readyReadThread; }, waitLimitMs));
    EXPECT_EQ(receiver.readyReadThread, QThread::currentThread());
    EXPECT_EQ(receiver.errorThread, QThread::currentThread());
    EXPECT_EQ(receiver.errorCode, 13);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST(ComLog, ForwardsOnlyWhileACommunicationInterfaceLives)
{
    LogCapture capture;
    ASSERT_EQ(Plugin_Com_Device::logSink(), nullptr);
    Plugin_Com_Device::log(QvLog_Interface::Type_info, "before");

    // The interfaces are counted: two creations and one destruction leave one alive, so "two" is
    // still forwarded. The second destruction brings the count to zero and the sink to null.
    Plugin_Com_Device::comInterfaceCreated();
    EXPECT_EQ(Plugin_Com_Device::logSink(), &capture);
    Plugin_Com_Device::comInterfaceCreated();
    Plugin_Com_Device::log(QvLog_Interface::Type_warning, "one");
    Plugin_Com_Device::comInterfaceDestroyed();
    Plugin_Com_Device::log(QvLog_Interface::Type_error, "two");
    Plugin_Com_Device::comInterfaceDestroyed();
    // The last interface is gone: nothing forwards, whatever the sink was.
    EXPECT_EQ(Plugin_Com_Device::logSink(), nullptr);
    Plugin_Com_Device::log(QvLog_Interface::Type_info, "after");
    // An unbalanced release changes nothing.
    Plugin_Com_Device::comInterfaceDestroyed();

    // Without a program sink the lines go to the do-nothing sink.
    qvLog = nullptr;
    // A single creation is enough to get a sink again, so the surplus release above did not push
    // the count below zero.
    Plugin_Com_Device::comInterfaceCreated();
    EXPECT_NE(Plugin_Com_Device::logSink(), nullptr);
    EXPECT_NE(Plugin_Com_Device::logSink(), &capture);
    Plugin_Com_Device::logSink()->log(QvLog_Interface::Type_info, "dropped");
    Plugin_Com_Device::log(QvLog_Interface::Type_info, "dropped");
    Plugin_Com_Device::comInterfaceDestroyed();
    EXPECT_EQ(Plugin_Com_Device::logSink(), nullptr);
    // Undoes the null set above, so the capture is the program's sink again before it goes out of
    // scope.
    qvLog = &capture;

    // Of the lines logged, just the two sent while an interface lived and the capture was the sink
    // have arrived.
    ASSERT_EQ(capture.lines.size(), 2);
    EXPECT_EQ(capture.lines[0], qMakePair(QvLog_Interface::Type_warning, QString("one")));
    EXPECT_EQ(capture.lines[1], qMakePair(QvLog_Interface::Type_error, QString("two")));
}

} // namespace

#include "tst_PluginCom.moc"
