#include "PcanFixture.h"

#include "PluginInterface_Com.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstring>
#include <vector>

void PcanFixture::TearDownTestSuite()
{
    PluginManager::unloadAll();
}

void PcanFixture::SetUp()
{
    log = std::make_unique<LogCapture>();
    Plugin_Com_Device::comInterfaceCreated();
    PcanStandIn_Reset();
    PcanStandIn_SetCondition(usbBus1, 1);
    PcanStandIn_SetCondition(usbBus2, 1);
    PcanStandIn_SetCondition(dongleBus, 1);
    ASSERT_NE(plugin(), nullptr);
}

void PcanFixture::TearDown()
{
    for (const auto& entry : qAsConst(ports))
        entry.first->deletePort(entry.second);
    ports.clear();
    for (Plugin_Com_Device* item : qAsConst(devices))
        plugin()->deleteDevice(item);
    devices.clear();
    Plugin_Com_Device::comInterfaceDestroyed();
    log.reset();
}

PluginInterface_Com* PcanFixture::plugin()
{
    return qobject_cast<PluginInterface_Com*>(PluginManager::load(QStringLiteral("PCom_Pcan")));
}

Plugin_Com_Device* PcanFixture::device(const QString& kind)
{
    Plugin_Com_Device* made = plugin()->createDevice(nullptr, kind);
    if (made)
        devices.append(made);
    return made;
}

Plugin_Com_Port* PcanFixture::makePort()
{
    Plugin_Com_Device* owner = device();
    if (!owner)
        return nullptr;
    Plugin_Com_Port* made = owner->createPort();
    ports.append(qMakePair(owner, made));
    return made;
}

Plugin_Com_Port* PcanFixture::openPort(const QString& channel)
{
    Plugin_Com_Port* port = makePort();
    if (!port)
        return nullptr;
    port->setKavrioProperty(QStringLiteral("device"), channel);
    return port->setKavrioProperty(QStringLiteral("connect"), true).toBool() ? port : nullptr;
}

void PcanFixture::deletePort(Plugin_Com_Port* port)
{
    for (int index = 0; index < ports.size(); ++index) {
        if (ports.at(index).second == port) {
            ports.at(index).first->deletePort(port);
            ports.removeAt(index);
            return;
        }
    }
}

bool PcanFixture::waitFor(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void PcanFixture::settle(int ms)
{
    waitFor([] { return false; }, ms);
}

int PcanFixture::threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QStringList PcanFixture::standInCalls()
{
    const int length = PcanStandIn_Calls(nullptr, 0);
    std::vector<char> buffer(size_t(length) + 1);
    PcanStandIn_Calls(buffer.data(), length + 1);
    return QString::fromLatin1(buffer.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

PcanStandInMessage PcanFixture::message(std::uint32_t id, const QByteArray& data, std::uint8_t type)
{
    PcanStandInMessage made{};
    made.id = id;
    made.type = type;
    made.length = std::uint8_t(data.size());
    std::memcpy(made.data, data.constData(), size_t(std::min(data.size(), 8)));
    return made;
}
