#include "CanBusPeer.h"

#include "ComFixture.h"

#include <QCanBus>
#include <QCanBusDevice>

CanBusPeer::CanBusPeer(const QString& plugin, const QString& interfaceName)
    : bus(QCanBus::instance()->createDevice(plugin, interfaceName))
{
    if (bus)
        QObject::connect(bus.get(), &QCanBusDevice::framesReceived, [this] {
            const QVector<QCanBusFrame> frames = bus->readAllFrames();
            received += frames;
        });
}

CanBusPeer::~CanBusPeer()
{
    if (bus)
        bus->disconnectDevice();
}

bool CanBusPeer::start()
{
    if (!bus || !bus->connectDevice())
        return false;
    return ComFixture::waitFor([this] { return bus->state() == QCanBusDevice::ConnectedState; });
}

bool CanBusPeer::write(const QCanBusFrame& frame)
{
    return bus && bus->writeFrame(frame);
}

bool CanBusPeer::waitUntilConnected(QObject* port)
{
    return ComFixture::waitFor([port] {
        const auto* device = port->findChild<QCanBusDevice*>();
        return device && device->state() == QCanBusDevice::ConnectedState;
    });
}
