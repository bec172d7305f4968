#ifndef TESTCANBUS_DEVICE_H
#define TESTCANBUS_DEVICE_H

#include <QCanBusDevice>
#include <QCanBusDeviceInfo>
#include <QVector>

// One device of the test CAN back-end. A frame written goes to every other
// connected device on the same bus name, error frames included, and
// arrives there on the next pass of the event loop: frames written one
// after another without the loop running arrive together, in one
// framesReceived. Like Qt's own back-ends it refuses, with a write error,
// frames that are invalid or that need CAN FD while CanFdKey is off, and a
// bit rate that is no positive number (a configuration error); a bit rate it
// takes reads back, an empty one is not set.
class TestCanBus_Device : public QCanBusDevice
{
    Q_OBJECT

public:
    explicit TestCanBus_Device(const QString& interfaceName);
    ~TestCanBus_Device() override;

    static QList<QCanBusDeviceInfo> interfaces();

    bool writeFrame(const QCanBusFrame& frame) override;
    QString interpretErrorFrame(const QCanBusFrame& errorFrame) override;
    void setConfigurationParameter(int key, const QVariant& value) override;

protected:
    bool open() override;
    void close() override;

private:
    void deliver(const QCanBusFrame& frame);
    void flush();

    QString busName;
    QVector<QCanBusFrame> arriving;
    bool flushQueued = false;
};

#endif // TESTCANBUS_DEVICE_H
