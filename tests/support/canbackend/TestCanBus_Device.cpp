/*
 * Carries CAN frames between devices in one process. Opening a device enters it in a table shared
 * by all devices, and closing or destroying it takes it out. A write looks up the devices under
 * the same bus name and hands each peer the frame, which waits in that peer's own list until a
 * queued flush passes it to QCanBusDevice.
 */
#include "TestCanBus_Device.h"

#include <QMetaObject>
#include <QMultiHash>
#include <QVariant>

namespace {
// The connected devices of every bus, by bus name. The tests run on one
// thread.
QMultiHash<QString, TestCanBus_Device*>& buses()
{
    static QMultiHash<QString, TestCanBus_Device*> connectedDevices;
    return connectedDevices;
}
} // namespace

TestCanBus_Device::TestCanBus_Device(const QString& interfaceName)
    : busName(interfaceName)
{
}

TestCanBus_Device::~TestCanBus_Device()
{
    // Without this, a device destroyed while still open would leave a dangling pointer for the
    // next writer. Removing an absent entry does nothing.
    buses().remove(busName, this);
}

QList<QCanBusDeviceInfo> TestCanBus_Device::interfaces()
{
    return {createDeviceInfo(QStringLiteral("bus0")), createDeviceInfo(QStringLiteral("bus1")),
            createDeviceInfo(QStringLiteral("failconnect"))};
}

bool TestCanBus_Device::open()
{
    if (busName == QLatin1String("failconnect")) {
        setError(QStringLiteral("The test bus refuses to connect"), ConnectionError);
        return false;
    }
    buses().insert(busName, this);
    // The device is in the table before the state change is announced, so a slot reacting to it
    // can already exchange frames.
    setState(ConnectedState);
    return true;
}

void TestCanBus_Device::close()
{
    buses().remove(busName, this);
    setState(UnconnectedState);
}

bool TestCanBus_Device::writeFrame(const QCanBusFrame& frame)
{
    if (state() != ConnectedState) {
        setError(QStringLiteral("Cannot write a frame while not connected"), WriteError);
        return false;
    }
    // A peer may put error frames on the test bus; any other frame must be
    // one a real bus could carry.
    if (frame.frameType() != QCanBusFrame::ErrorFrame && !frame.isValid()) {
        setError(QStringLiteral("Cannot write an invalid frame"), WriteError);
        return false;
    }
    // An unset CanFdKey reads as false, so CAN FD is off until configured.
    if (frame.hasFlexibleDataRateFormat() && !configurationParameter(CanFdKey).toBool()) {
        setError(QStringLiteral("Cannot write a CAN FD frame while CAN FD is off"), WriteError);
        return false;
    }
    // values() returns a separate list, and deliver() only stores the frame and posts a call, so
    // no receiver's slots run inside this loop.
    const QList<TestCanBus_Device*> listeners = buses().values(busName);
    for (TestCanBus_Device* listener : listeners)
        if (listener != this)
            listener->deliver(frame);
    emit framesWritten(1);
    return true;
}

QString TestCanBus_Device::interpretErrorFrame(const QCanBusFrame& errorFrame)
{
    return QStringLiteral("test bus error 0x%1").arg(quint32(errorFrame.error()), 0, 16);
}

void TestCanBus_Device::setConfigurationParameter(int key, const QVariant& value)
{
    if (key == BitRateKey) {
        // No rate given: the bus keeps its own, and none reads back.
        if (value.toString().isEmpty())
            return;
        bool ok = false;
        // "500000" passes; "0", "-5" and "fast" are refused, and the rate stored earlier stays.
        const int rate = value.toString().toInt(&ok);
        if (!ok || rate <= 0) {
            setError(QStringLiteral("Invalid bit rate '%1'").arg(value.toString()), ConfigurationError);
            return;
        }
    }
    QCanBusDevice::setConfigurationParameter(key, value);
}

void TestCanBus_Device::deliver(const QCanBusFrame& frame)
{
    arriving.append(frame);
    if (flushQueued)
        return;
    // One posted flush serves all frames that arrive before it runs: three deliveries in a row
    // post one call and give one batch of three.
    flushQueued = true;
    QMetaObject::invokeMethod(this, &TestCanBus_Device::flush, Qt::QueuedConnection);
}

void TestCanBus_Device::flush()
{
    // Cleared before the frames are handed on, so a frame delivered by a slot during that step
    // posts a new flush.
    flushQueued = false;
    if (arriving.isEmpty())
        return;
    QVector<QCanBusFrame> frames;
    // Swapping empties the member first; frames that arrive while slots run collect in a fresh
    // list instead of changing this batch.
    frames.swap(arriving);
    enqueueReceivedFrames(frames);
}
