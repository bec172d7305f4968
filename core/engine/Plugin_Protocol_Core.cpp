/*
 * Relays a protocol core's requests to its engine and holds the one log state that the cores of
 * the program share. Port requests pass through the engine to its encoder or decoder, signal
 * look-ups go to its pool, and the other requests to the engine itself. Connecting runs in a loop:
 * the engine offers signals to the core's connect operations, which answer by asking for ports
 * here. The log part is static and works without an engine, but its sink is set and cleared by the
 * engines' creation and destruction calls.
 */
#include "Plugin_Protocol_Core.h"

#include "DataItemPool.h"
#include "ProtocolEngine.h"
#include "ProtocolEngineDecoder.h"
#include "ProtocolEngineEncoder.h"
#include "ProtocolPlugin_DummyLog.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <limits>
#include <memory>

namespace {

// The protocol log: the sink cores write to, the number of live protocol
// engines, and the do-nothing sink that exists while any engine lives. GUI
// thread only, like the engines that change it.
struct ProtocolLog
{
    // Not owned: qvLog, the address held by dummy, or null.
    QvLog_Interface* sink = nullptr;
    // The steps from 0 to 1 and from 1 to 0 create and destroy dummy.
    int engineCount = 0;
    std::unique_ptr<ProtocolPlugin_DummyLog> dummy;
};

ProtocolLog& protocolLog()
{
    // Built on first use, so it is ready however early the first engine is made.
    static ProtocolLog state;
    return state;
}

} // namespace

// Only stores the pointers. The engine pointer is never reset, so a core must not outlive its
// engine; the engine's destructor deletes its child core first.
Plugin_Protocol_Core::Plugin_Protocol_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine,
                                           QString objectType)
    : AbstractTreeItemQObject(QStringLiteral("protocol"), std::move(objectType), true)
    , engine(engine)
    , plugin(plugin)
{
    setTreeItemScopeRoot(true);
}

Plugin_Protocol_Core::~Plugin_Protocol_Core() = default;

QString Plugin_Protocol_Core::getTreeItemUniqueId() const
{
    return QStringLiteral("core");
}

QString Plugin_Protocol_Core::getObjectGroup()
{
    return QStringLiteral("Plugin protocol core");
}

void Plugin_Protocol_Core::executeAfterConfigurationLoad()
{
}

void Plugin_Protocol_Core::executeBeforeConfigurationClose()
{
}

// --- Forwarders ------------------------------------------------------------------------

void Plugin_Protocol_Core::refreshConnections()
{
    // This comes back into the engine's current core through its connect operations. A core
    // becomes current only in insertTreeItemChild, so a call from its constructor does not offer
    // it any signals. Without a pool the ports are dropped and none are made.
    if (engine)
        engine->refreshConnections();
}

bool Plugin_Protocol_Core::checkConnection()
{
    return engine && engine->checkConnection();
}

void Plugin_Protocol_Core::disconnectAllPorts()
{
    if (engine)
        engine->disconnectAllPorts();
}

void Plugin_Protocol_Core::connectAllPorts()
{
    if (engine)
        engine->connectAllPorts();
}

bool Plugin_Protocol_Core::disconnectEncoderInput(DataItem* signal)
{
    // The encoder needs no null check: the engine makes it in its constructor and resets it only
    // after the child core is gone. The same holds for the decoder.
    return engine && engine->getEncoder()->disconnectInput(signal);
}

bool Plugin_Protocol_Core::disconnectEncoderOutput(DataItem* signal)
{
    return engine && engine->getEncoder()->disconnectOutput(signal);
}

bool Plugin_Protocol_Core::disconnectDecoderInput(DataItem* signal)
{
    return engine && engine->getDecoder()->disconnectInput(signal);
}

bool Plugin_Protocol_Core::disconnectDecoderOutput(DataItem* signal)
{
    return engine && engine->getDecoder()->disconnectOutput(signal);
}

Signal_PortIn* Plugin_Protocol_Core::addEncoderInputPort(DataItem* signal)
{
    return engine ? engine->getEncoder()->addInputPort(signal) : nullptr;
}

Signal_PortIn* Plugin_Protocol_Core::getEncoderInputPort(DataItem* signal)
{
    return engine ? engine->getEncoder()->getInputPort(signal) : nullptr;
}

bool Plugin_Protocol_Core::setEncoderOutputPort(DataItem* signal)
{
    return engine && engine->getEncoder()->setOutputPort(signal);
}

Signal_PortOut* Plugin_Protocol_Core::getEncoderOutputPort()
{
    return engine ? engine->getEncoder()->getOutputPort() : nullptr;
}

Signal_PortOut* Plugin_Protocol_Core::addDecoderOutputPort(DataItem* signal)
{
    return engine ? engine->getDecoder()->addOutputPort(signal) : nullptr;
}

Signal_PortOut* Plugin_Protocol_Core::getDecoderOutputPort(DataItem* signal)
{
    return engine ? engine->getDecoder()->getOutputPort(signal) : nullptr;
}

bool Plugin_Protocol_Core::setDecoderInputPort(DataItem* signal)
{
    return engine && engine->getDecoder()->setInputPort(signal);
}

Signal_PortIn* Plugin_Protocol_Core::getDecoderInputPort()
{
    return engine ? engine->getDecoder()->getInputPort() : nullptr;
}

bool Plugin_Protocol_Core::setDecoderDefaultOutputPort(DataItem* signal)
{
    return engine && engine->getDecoder()->setDefaultOutputPort(signal);
}

Signal_PortOut* Plugin_Protocol_Core::getDecoderDefaultOutputPort()
{
    return engine ? engine->getDecoder()->getDefaultOutputPort() : nullptr;
}

DataItem* Plugin_Protocol_Core::findBySignature(DataItem::TypeId type, QString& key, QString& value)
{
    // The engine guards its pool with a QPointer, so this can turn null while the engine still
    // lives; hence the second check.
    DataItemPool* pool = engine ? engine->getDataItemPool() : nullptr;
    return pool ? pool->findBySignature(type, key, value) : nullptr;
}

DataItem* Plugin_Protocol_Core::findByPath(QString& path)
{
    DataItemPool* pool = engine ? engine->getDataItemPool() : nullptr;
    return pool ? pool->findChildByPath(path) : nullptr;
}

DataItem* Plugin_Protocol_Core::findByAddress(unsigned int address)
{
    DataItemPool* pool = engine ? engine->getDataItemPool() : nullptr;
    return pool ? pool->findByAddress(address) : nullptr;
}

void Plugin_Protocol_Core::writeToEncoderOutput(const QByteArray& bytes)
{
    // An empty array is not filtered out here or in the engine; it is passed on as a value too.
    if (engine)
        engine->writeToEncoderOutput(bytes);
}

void Plugin_Protocol_Core::writeToDecoderDefaultOutput(const QByteArray& bytes)
{
    if (engine)
        engine->writeToDecoderDefaultOutput(bytes);
}

bool Plugin_Protocol_Core::isDataTypeAllowed(const QString& typeName)
{
    return engine && engine->isDataTypeAllowed(typeName);
}

DataItem::TypeId Plugin_Protocol_Core::getDataTypeId(const QString& typeName)
{
    // Zero cannot mean "unknown", since the engine files the empty name under id 0. This is the
    // same number the engine returns for a name it does not know.
    if (!engine)
        return static_cast<DataItem::TypeId>(std::numeric_limits<int>::min());
    return engine->getDataTypeId(typeName);
}

// --- Protocol log ----------------------------------------------------------------------

void Plugin_Protocol_Core::log(QvLog_Interface::Type type, const QString& text)
{
    if (QvLog_Interface* sink = protocolLog().sink)
        sink->log(type, text);
}

void Plugin_Protocol_Core::protocolEngineCreated()
{
    ProtocolLog& state = protocolLog();
    if (state.engineCount == 0)
        state.dummy = std::make_unique<ProtocolPlugin_DummyLog>();
    // Chosen again for each engine. If qvLog is null for the first engine and set before the
    // second, the sink moves from dummy to qvLog for all cores, and dummy stays alive unused.
    state.sink = qvLog ? qvLog : state.dummy.get();
    ++state.engineCount;
}

// The engine calls this after its core and ports are gone, so lines they log while closing still
// find a sink.
void Plugin_Protocol_Core::protocolEngineDestroyed()
{
    ProtocolLog& state = protocolLog();
    // An unbalanced call must not drive the count below zero.
    if (state.engineCount == 0)
        return;
    // With two engines, the first call takes the count from 2 to 1 and stops here; the second
    // reaches 0 and goes on.
    if (--state.engineCount > 0)
        return;
    // The do-nothing sink goes with the last engine. The program's sink lives
    // as long as the program, so plug-in lines still reach it.
    if (state.sink == state.dummy.get())
        state.sink = nullptr;
    // Must follow the comparison above, which needs the old address and keeps the sink from
    // pointing at a destroyed object.
    state.dummy.reset();
}

QvLog_Interface* Plugin_Protocol_Core::logSink()
{
    // Do not keep the result beyond the last engine's life, as it may point at dummy.
    return protocolLog().sink;
}
