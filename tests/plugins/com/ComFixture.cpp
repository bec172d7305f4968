/*
 * Gives each test a loaded plug-in, a fresh log capture and makers for devices and ports, and
 * undoes it all afterwards. Each made port is kept with the device that created it, because a port
 * is handed back through that device and a device through the plug-in. SetUp must have succeeded
 * before the makers run: they use the plug-in and the log without checking them.
 */
#include "ComFixture.h"

#include "PluginInterface_Com.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"

#include <QCoreApplication>
#include <QElapsedTimer>

ComFixture::ComFixture(const QString& pluginName, const QString& defaultKind)
    : pluginName(pluginName)
    , defaultKind(defaultKind)
{
}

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
    // Ports go before devices, since each is deleted through its owner. The capture goes last,
    // after the interface is reported destroyed, in the reverse order of SetUp.
    for (const auto& entry : qAsConst(ports))
        entry.first->deletePort(entry.second);
    ports.clear();
    for (Plugin_Com_Device* item : qAsConst(devices))
        plugin()->deleteDevice(item);
    devices.clear();
    Plugin_Com_Device::comInterfaceDestroyed();
    log.reset();
}

PluginInterface_Com* ComFixture::plugin() const
{
    return qobject_cast<PluginInterface_Com*>(PluginManager::load(pluginName));
}

Plugin_Com_Device* ComFixture::device()
{
    return device(defaultKind);
}

Plugin_Com_Device* ComFixture::device(const QString& kind)
{
    Plugin_Com_Device* made = plugin()->createDevice(nullptr, kind);
    // A kind the plug-in does not make gives null, which is not recorded, so TearDown meets real
    // devices only.
    if (made)
        devices.append(made);
    return made;
}

Plugin_Com_Port* ComFixture::serialPort()
{
    return makePort(QStringLiteral("com"));
}

Plugin_Com_Port* ComFixture::makePort()
{
    return makePort(defaultKind);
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

void ComFixture::deletePort(Plugin_Com_Port* port)
{
    for (int index = 0; index < ports.size(); ++index) {
        if (ports.at(index).second == port) {
            ports.at(index).first->deletePort(port);
            // Dropping the entry keeps TearDown from deleting the port a second time; its device
            // stays until then.
            ports.removeAt(index);
            return;
        }
    }
}

QStringList ComFixture::portErrors() const
{
    return log->texts(QvLog_Interface::Type_error).filter(QStringLiteral("PCom_Com_Port"));
}

bool ComFixture::waitFor(const std::function<bool()>& condition, int limitMs)
{
    return waitUntil(condition, limitMs);
}

