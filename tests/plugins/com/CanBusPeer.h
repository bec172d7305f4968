#ifndef CANBUSPEER_H
#define CANBUSPEER_H

#include <QCanBusFrame>
#include <QString>
#include <QVector>

#include <memory>

class QCanBusDevice;
class QObject;

// The far end of a CAN port: a bare QCanBusDevice of a Qt CAN plug-in on one
// interface, connected and waited for, that collects every frame it
// receives.
class CanBusPeer
{
public:
    CanBusPeer(const QString& plugin, const QString& interfaceName);
    ~CanBusPeer();

    // Connects and runs the event loop until the bus is connected; false
    // when it could not be made or did not connect.
    bool start();
    bool write(const QCanBusFrame& frame);
    QCanBusDevice* device() const { return bus.get(); }

    // Runs the event loop until the QCanBusDevice that `port` holds (its
    // child) is connected: Qt's virtual bus connects asynchronously, and
    // frames written before that are refused.
    static bool waitUntilConnected(QObject* port);

    QVector<QCanBusFrame> received;

private:
    std::unique_ptr<QCanBusDevice> bus;
};

#endif // CANBUSPEER_H
