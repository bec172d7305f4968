#ifndef CANBUSPEER_H
#define CANBUSPEER_H

#include <QCanBusFrame>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class Plugin_Com_Port;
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

    // Runs until the bus carries frames from the port to this peer, and so
    // between the two both ways. Qt's virtual bus reports a device
    // connected before its server has read which bus the device is on, and
    // the server hands a frame only to the devices it knows by then: frames
    // sent in between are lost, as on a bus that a node has not joined yet.
    // The port sends probe frames until one reaches the peer (the server
    // knows the port once it has its frame, and the peer once it hands it
    // on), then a last one. When that arrives, every frame the port sent
    // before has arrived too (one device's frames keep their order), so the
    // call also serves as a barrier; the probes are taken out of `received`.
    bool join(Plugin_Com_Port* port);
    // The same with a bare device of the bus as the sender.
    bool join(QCanBusDevice* sender);

    QVector<QCanBusFrame> received;

private:
    // Probes through `send` (false when the sender refuses a frame).
    bool joinThrough(const std::function<bool(const QByteArray&)>& send);

    std::unique_ptr<QCanBusDevice> bus;
};

#endif // CANBUSPEER_H
