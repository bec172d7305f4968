#include "CanBusPeer.h"

#include "ComFixture.h"

#include "Plugin_Com_Port.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>

namespace {
// An identifier none of the tests' projects reads.
constexpr unsigned int probeId = 0x5A5u;
} // namespace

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

bool CanBusPeer::join(Plugin_Com_Port* port)
{
    return joinThrough([port](const QByteArray& payload) {
        return port->writeRawData(payload.constData(), payload.size(), probeId) == payload.size();
    });
}

bool CanBusPeer::join(QCanBusDevice* sender)
{
    return joinThrough([sender](const QByteArray& payload) { return sender->writeFrame(QCanBusFrame(probeId, payload)); });
}

bool CanBusPeer::joinThrough(const std::function<bool(const QByteArray&)>& send)
{
    // Probes of this call only: other devices on the bus may still bring
    // probes of an earlier one.
    static quint32 calls = 0;
    QByteArray token(4, '\0');
    qToLittleEndian(++calls, token.data());
    const QByteArray probe = 'p' + token;
    const QByteArray last = 'l' + token;
    auto heard = [this](const QByteArray& payload) {
        return std::any_of(received.cbegin(), received.cend(), [&](const QCanBusFrame& frame) {
            return frame.frameId() == probeId && frame.payload() == payload;
        });
    };
    // A probe at a time, each given a while before the next: the while only
    // paces the probes, the limit guards against a bus that never carries.
    QElapsedTimer limit;
    limit.start();
    while (!heard(probe)) {
        if (limit.elapsed() > 30000 || !send(probe))
            return false;
        ComFixture::waitFor([&] { return heard(probe); }, 100);
    }
    if (!send(last) || !ComFixture::waitFor([&] { return heard(last); }))
        return false;
    received.erase(std::remove_if(received.begin(), received.end(),
                                  [](const QCanBusFrame& frame) { return frame.frameId() == probeId; }),
                   received.end());
    return true;
}
