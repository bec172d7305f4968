/*
 * Passes arriving bytes to the core's decode and keeps the ports around it. Requests to connect go
 * from connectInput or connectOutput to the core, while setInputPort, setDefaultOutputPort and
 * addOutputPort make the ports and bind them. The core is fetched from the engine at each use and
 * may be absent: connecting and get requests then return false, and incoming bytes are dropped.
 * The engine is a plain pointer that has to outlive the decoder, whose destructor may still ask it
 * for the name and the core.
 */
#include "ProtocolEngineDecoder.h"

#include "DataItem.h"
#include "Plugin_Protocol_Core.h"
#include "Plugin_Protocol_PortIn.h"
#include "ProtocolEngine.h"
#include "ProtocolEngineEncoder.h"
#include "Signal_PortTyped.h"

#include <QtDebug>

// Both fixed ports start as unconnected byte ports, so later code can call setConnection or
// getSignal on them without a null test.
ProtocolEngineDecoder::ProtocolEngineDecoder(ProtocolEngine* engine)
    : Signal_PortOwner(UpdateRule_allOnNewData, false)
    , engine(engine)
    , inputPort(new Signal_PortInChar(this))
    , defaultOutputPort(new Signal_PortOutChar(this))
{
    echoEnabled = false;
}

ProtocolEngineDecoder::~ProtocolEngineDecoder()
{
    if (!outputPorts.isEmpty()) {
        qCritical().noquote()
            << QStringLiteral("ProtocolEngineDecoder::~ProtocolEngineDecoder(%1):Expecting all output to be disconnected")
                   .arg(name());
        // Left in the signals' lists they would point at a gone owner: take
        // them out and destroy them all the same.
        while (!outputPorts.isEmpty())
            removeOutputPort(outputPorts.last());
    }
    // Disconnected while the decoder is still whole; the unique_ptrs delete both ports only after
    // this body.
    inputPort->setConnection(nullptr);
    defaultOutputPort->setConnection(nullptr);
}

// --- Ports -------------------------------------------------------------------------

Signal_PortOut* ProtocolEngineDecoder::addOutputPort(DataItem* signal)
{
    if (!signal)
        return nullptr;
    if (Signal_PortOut* existing = getOutputPort(signal))
        return existing;
    // The unique_ptr owns the port until release below, so a refused connection deletes it on
    // return and the list never sees it.
    std::unique_ptr<Signal_PortOut> port(signal->createOutputPort(this));
    if (!port)
        return nullptr;
    if (!port->setConnection(signal)) {
        qWarning().noquote()
            << QStringLiteral("ProtocolEngineDecoder::addOutputPort(%1): ERROR can't create connection").arg(name());
        return nullptr;
    }
    qInfo().noquote() << QStringLiteral("[2]Port connection done");
    // Decoded values are not handed back to the decoder.
    port->echoEnabled = false;
    outputPorts.append(port.get());
    return port.release();
}

Signal_PortOut* ProtocolEngineDecoder::getOutputPort(DataItem* signal) const
{
    // An unconnected port has a null signal, so without this test a null argument could match one.
    if (!signal)
        return nullptr;
    for (Signal_PortOut* port : outputPorts)
        if (port->getSignal() == signal)
            return port;
    return nullptr;
}

bool ProtocolEngineDecoder::setInputPort(DataItem* signal)
{
    if (!inputPort->setConnection(nullptr)) {
        qCritical().noquote()
            << QStringLiteral("ProtocolEngineDecoder::setInputPort(%1): ERROR can't disconnect").arg(name());
        return false;
    }
    // The old port is deleted here, which is why it had to be disconnected first. A null signal
    // gives no port and takes the failure path below, ending with an unconnected byte port and
    // false.
    inputPort.reset(signal ? signal->createInputPort(this) : nullptr);
    if (!inputPort) {
        inputPort.reset(new Signal_PortInChar(this));
        qCritical().noquote()
            << QStringLiteral("ProtocolEngineDecoder::setInputPort(%1): ERROR can't create create port").arg(name());
        return false;
    }
    // What the encoder writes into the signal is not read back.
    inputPort->excludedProducers.insert(engine->getEncoder());
    // The exclusion belongs to the port, so a replacement needs it again. It is set before
    // connecting so that it already holds when the first value arrives.
    if (!inputPort->setConnection(signal)) {
        qWarning().noquote()
            << QStringLiteral("ProtocolEngineDecoder::setInputPort(%1): ERROR can't create connection").arg(name());
        return false;
    }
    return true;
}

bool ProtocolEngineDecoder::setDefaultOutputPort(DataItem* signal)
{
    if (!defaultOutputPort->setConnection(nullptr)) {
        qCritical().noquote()
            << QStringLiteral("ProtocolEngineDecoder::setDefaultOutputPort(%1): ERROR can't disconnect").arg(name());
        return false;
    }
    defaultOutputPort.reset(signal ? signal->createOutputPort(this) : nullptr);
    if (!defaultOutputPort) {
        defaultOutputPort.reset(new Signal_PortOutChar(this));
        qCritical().noquote()
            << QStringLiteral("ProtocolEngineDecoder::setDefaultOutputPort(%1): ERROR can't create port").arg(name());
        return false;
    }
    // When this fails the new port stays in place unconnected, so getDefaultOutputPort still has a
    // port to return.
    if (!defaultOutputPort->setConnection(signal)) {
        qWarning().noquote()
            << QStringLiteral("ProtocolEngineDecoder::setDefaultOutputPort(%1): ERROR can't create connection")
                   .arg(name());
        return false;
    }
    return true;
}

// Leaving the list first lets the loops that call this end even when disconnecting fails. The core
// is told while the pointer is still valid, and the port is deleted whatever setConnection
// answered.
bool ProtocolEngineDecoder::removeOutputPort(Signal_PortOut* port)
{
    outputPorts.removeOne(port);
    const bool disconnected = port->setConnection(nullptr);
    if (Plugin_Protocol_Core* core = engine->getCore())
        core->removeDecoderOutputPort(port);
    delete port;
    return disconnected;
}

// --- Port owner ----------------------------------------------------------------------

void ProtocolEngineDecoder::getInPorts(QList<Signal_PortIn*>& list)
{
    list.clear();
    if (inputPort->getSignal())
        list.append(inputPort.get());
}

// The default output port is not listed. The caller gets a copy of the list, but its pointers go
// stale once removeOutputPort deletes a port.
void ProtocolEngineDecoder::getOutPorts(QList<Signal_PortOut*>& list)
{
    list.clear();
    list.append(outputPorts);
}

bool ProtocolEngineDecoder::connectInput(DataItem* signal)
{
    Plugin_Protocol_Core* core = engine->getCore();
    return core && core->connectDecoderInput(signal);
}

bool ProtocolEngineDecoder::connectOutput(DataItem* signal)
{
    Plugin_Protocol_Core* core = engine->getCore();
    return core && core->connectDecoderOutput(signal);
}

bool ProtocolEngineDecoder::disconnectInput(DataItem* signal)
{
    // A signal other than the connected one leaves nothing to undo, which counts as success.
    if (signal && inputPort->getSignal() != signal)
        return true;
    return inputPort->setConnection(nullptr);
}

bool ProtocolEngineDecoder::disconnectOutput(DataItem* signal)
{
    bool result = true;
    if (!signal) {
        // The removal stands before && so that it runs even after a failure: with three ports and
        // a failure on the first one removed, the other two still go and the result stays false.
        while (!outputPorts.isEmpty())
            result = removeOutputPort(outputPorts.last()) && result;
        return defaultOutputPort->setConnection(nullptr) && result;
    }
    if (Signal_PortOut* port = getOutputPort(signal))
        result = removeOutputPort(port);
    // One signal may be on its own output port and on the default one, so both are checked.
    if (defaultOutputPort->getSignal() == signal)
        result = defaultOutputPort->setConnection(nullptr) && result;
    return result;
}

void ProtocolEngineDecoder::reload()
{
}

QString ProtocolEngineDecoder::name() const
{
    return QStringLiteral("Decoder: ") + engine->getProtocolName();
}

int ProtocolEngineDecoder::inputPortBufferDepth()
{
    return 0;
}

void ProtocolEngineDecoder::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    if (Plugin_Protocol_Core* core = engine->getCore())
        core->decode(bytes);
}

// --- Get requests ---------------------------------------------------------------------

Signal_PortIn* ProtocolEngineDecoder::coreInputPort(DataItem* signal) const
{
    Plugin_Protocol_Core* core = engine->getCore();
    return core ? core->getInputPort(signal) : nullptr;
}

bool ProtocolEngineDecoder::hasAutoGet(DataItem* signal)
{
    return coreInputPort(signal) != nullptr;
}

// False also when the signal has no port in the core; hasAutoGet tells the two cases apart.
bool ProtocolEngineDecoder::isAutoGetEnabled(DataItem* signal)
{
    Signal_PortIn* port = coreInputPort(signal);
    return port && port->autoGetEnabled;
}

bool ProtocolEngineDecoder::setAutoGetEnabled(DataItem* signal, bool enabled)
{
    Signal_PortIn* port = coreInputPort(signal);
    if (!port)
        return false;
    port->autoGetEnabled = enabled;
    return true;
}

bool ProtocolEngineDecoder::sendGetRequest(DataItem* signal)
{
    Signal_PortIn* port = coreInputPort(signal);
    Plugin_Protocol_PortIn* handler = port ? port->getProtocolPort() : nullptr;
    if (!handler)
        return false;
    // The true that follows says only that a handler was asked, not that an answer came.
    handler->sendGetRequest();
    return true;
}
