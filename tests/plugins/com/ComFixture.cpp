#include "ComFixture.h"

#include "PluginInterface_Com.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"

#include <QCoreApplication>
#include <QElapsedTimer>

void ComFixture::TearDownTestSuite()
{
    PluginManager::unloadAll();
}

void ComFixture::SetUp()
{
    log = std::make_unique<LogCapture>();
    Plugin_Com_Device::comInterfaceCreated();
    ASSERT_NE(plugin(), nullptr);
}

void ComFixture::TearDown()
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

PluginInterface_Com* ComFixture::plugin()
{
    return qobject_cast<PluginInterface_Com*>(PluginManager::load(QStringLiteral("PCom_Basic")));
}

Plugin_Com_Device* ComFixture::device(const QString& kind)
{
    Plugin_Com_Device* made = plugin()->createDevice(nullptr, kind);
    if (made)
        devices.append(made);
    return made;
}

Plugin_Com_Port* ComFixture::serialPort()
{
    return makePort(QStringLiteral("com"));
}

Plugin_Com_Port* ComFixture::makePort(const QString& kind)
{
    Plugin_Com_Device* owner = device(kind);
    if (!owner)
        return nullptr;
    Plugin_Com_Port* made = owner->createPort();
    ports.append(qMakePair(owner, made));
    return made;
}

QStringList ComFixture::portErrors() const
{
    return log->texts(QvLog_Interface::Type_error).filter(QStringLiteral("PCom_Com_Port"));
}

bool ComFixture::waitFor(const std::function<bool()>& condition, int limitMs)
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
