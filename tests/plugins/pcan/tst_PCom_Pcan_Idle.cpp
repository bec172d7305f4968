// What the PCAN kind costs while nobody uses it: the template device and the
// template port that a communication interface makes of it, and a port that
// is closed, run no thread and no timer. A port starts its receive thread
// when it opens and ends it when it closes; each connection still receives.
#include "PcanFixture.h"

#include "PluginInterface_Com.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "Version.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>

namespace {

// Timers registered for the object or any QObject below it.
int timersBelow(QObject* object)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    int timers = dispatcher->registeredTimers(object).size();
    for (QObject* child : object->findChildren<QObject*>())
        timers += dispatcher->registeredTimers(child).size();
    return timers;
}

// Receive threads of this process: each carries its class's name, cut to
// the 15 characters a thread name holds.
int receiveThreads()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "PeakCanPortDevi")
            ++count;
    }
    return count;
}

} // namespace

class PcanIdle : public PcanFixture
{
protected:
    // Lets the event loop run until the process has that many receive
    // threads; a thread that was waited for may take a moment to leave.
    static bool receiveThreadsBecome(int count) { return waitFor([count] { return receiveThreads() == count; }); }

    // Sends one frame into the channel and reads it back from the port.
    static bool receivesOneFrame(Plugin_Com_Port* port, std::uint16_t channel, std::uint32_t id)
    {
        const PcanStandInMessage frame = message(id, QByteArray("\x01\x02", 2));
        if (!PcanStandIn_Inject(channel, &frame, 1))
            return false;
        unsigned int readId = 0;
        char data[8];
        return waitFor([&] { return port->readRawData(data, 8, &readId) == 2; }) && readId == id;
    }
};

// The templates as a communication interface makes them at start-up, and
// the temporary port of a documentation request: no thread, no timer.
TEST_F(PcanIdle, TemplatesRunNoThreadAndNoTimer)
{
    ASSERT_TRUE(receiveThreadsBecome(0));
    QList<Plugin_Com_Device*> templates;
    plugin()->createDevices(templates);
    ASSERT_EQ(templates.size(), 1);
    Plugin_Com_Device* templateDevice = templates.first();
    Plugin_Com_Port* templatePort = templateDevice->createPort();
    ASSERT_NE(templatePort, nullptr);
    EXPECT_FALSE(templateDevice->getChildPropertyDoc(Version(2, 38, 0)).isEmpty());
    ASSERT_TRUE(runPostedEvents());

    EXPECT_EQ(receiveThreads(), 0);
    EXPECT_EQ(timersBelow(templateDevice), 0);
    EXPECT_EQ(timersBelow(templatePort), 0);
    EXPECT_FALSE(templatePort->opened());

    templateDevice->deletePort(templatePort);
    plugin()->deleteDevice(templateDevice);
}

// Open starts the receive thread, close ends it; every connection of the
// same port receives, and a failed open starts nothing.
TEST_F(PcanIdle, ReceiveThreadRunsWhileThePortIsOpen)
{
    ASSERT_TRUE(receiveThreadsBecome(0));
    Plugin_Com_Port* port = makePort();
    ASSERT_NE(port, nullptr);

    // "NONEBUS" cannot open.
    EXPECT_FALSE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    ASSERT_TRUE(runPostedEvents());
    EXPECT_EQ(receiveThreads(), 0);

    port->setKavrioProperty(QStringLiteral("device"), QStringLiteral("USBBUS1"));
    for (std::uint32_t connection = 1; connection <= 3; ++connection) {
        SCOPED_TRACE(connection);
        ASSERT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
        EXPECT_TRUE(receiveThreadsBecome(1));
        EXPECT_TRUE(receivesOneFrame(port, usbBus1, 0x100 + connection));
        EXPECT_FALSE(port->setKavrioProperty(QStringLiteral("connect"), false).toBool());
        EXPECT_TRUE(receiveThreadsBecome(0));
        EXPECT_EQ(timersBelow(port), 0);
    }

    // A frame received and not read goes with its connection; the next one
    // starts on an empty pool and receives what comes then.
    ASSERT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    const PcanStandInMessage unread = message(0x7, QByteArray("\x07", 1));
    ASSERT_TRUE(PcanStandIn_Inject(usbBus1, &unread, 1));
    ASSERT_TRUE(waitFor([] { return PcanStandIn_Queued(usbBus1) == 0; }));
    port->setKavrioProperty(QStringLiteral("connect"), false);
    ASSERT_TRUE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool());
    char data[8];
    unsigned int id = 0;
    EXPECT_EQ(port->readRawData(data, 8, &id), -1);
    EXPECT_TRUE(receivesOneFrame(port, usbBus1, 0x200));
}

// Two ports on two channels: each has its own thread while open, and
// closing one leaves the other receiving.
TEST_F(PcanIdle, EachOpenPortHasItsOwnThread)
{
    ASSERT_TRUE(receiveThreadsBecome(0));
    Plugin_Com_Port* first = openPort(QStringLiteral("USBBUS1"));
    Plugin_Com_Port* second = openPort(QStringLiteral("USBBUS2"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(receiveThreadsBecome(2));

    first->setKavrioProperty(QStringLiteral("connect"), false);
    EXPECT_TRUE(receiveThreadsBecome(1));
    EXPECT_TRUE(receivesOneFrame(second, usbBus2, 0x42));
    deletePort(second);
    EXPECT_TRUE(receiveThreadsBecome(0));
}
