#include "Plugin_Com_Device.h"

#include "ComPlugin_DummyLog.h"

#include <memory>

namespace {

// The communication log: the sink plug-ins write to, the number of live
// communication interfaces, and the do-nothing sink that exists while any
// interface lives. GUI thread only, like the interfaces that change it.
struct ComLog
{
    QvLog_Interface* sink = nullptr;
    int interfaceCount = 0;
    std::unique_ptr<ComPlugin_DummyLog> dummy;
};

ComLog& comLog()
{
    static ComLog state;
    return state;
}

} // namespace

Plugin_Com_Device::Plugin_Com_Device(PluginInterface_Com* plugin, ComInterface* comInterface)
    : AbstractTreeItemQObject(QString(), QString(), false)
    , comInterface(comInterface)
    , plugin(plugin)
{
}

Plugin_Com_Device::~Plugin_Com_Device() = default;

QString Plugin_Com_Device::getObjectGroup()
{
    return QStringLiteral("Plugin Com Device");
}

void Plugin_Com_Device::onImportPropertyDone()
{
}

QVariant Plugin_Com_Device::setKavrioProperty(QString, QVariant)
{
    return QVariant();
}

QVariant Plugin_Com_Device::getKavrioProperty(QString) const
{
    return QVariant();
}

QString Plugin_Com_Device::getTreeItemUniqueId() const
{
    return QString();
}

AbstractTreeItem* Plugin_Com_Device::createInstance()
{
    return nullptr;
}

void Plugin_Com_Device::connectToAll()
{
}

void Plugin_Com_Device::disconnectFromAll()
{
}

void Plugin_Com_Device::log(QvLog_Interface::Type type, const QString& text)
{
    const ComLog& state = comLog();
    if (state.sink && state.sink != state.dummy.get())
        state.sink->log(type, text);
}

void Plugin_Com_Device::comInterfaceCreated()
{
    ComLog& state = comLog();
    if (state.interfaceCount == 0)
        state.dummy = std::make_unique<ComPlugin_DummyLog>();
    state.sink = qvLog ? qvLog : state.dummy.get();
    ++state.interfaceCount;
}

void Plugin_Com_Device::comInterfaceDestroyed()
{
    ComLog& state = comLog();
    // An unbalanced call must not drive the count below zero.
    if (state.interfaceCount == 0)
        return;
    if (--state.interfaceCount > 0)
        return;
    state.sink = nullptr;
    state.dummy.reset();
}

QvLog_Interface* Plugin_Com_Device::logSink()
{
    return comLog().sink;
}
