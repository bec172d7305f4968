/*
 * Hands values of the encoded signals to the core's handlers and keeps the ports on both sides. A
 * signal gets its input port through addInputPort; a value then arrives in a receiveValue
 * overload, where the port tells which signal it came from and leads to the handler that takes it.
 * Connecting is passed to the core and fails without one. The engine is a plain pointer that has
 * to outlive the encoder, since removing a port asks it for the core.
 */
#include "ProtocolEngineEncoder.h"

#include "DataItem.h"
#include "Plugin_Protocol_Core.h"
#include "Plugin_Protocol_PortIn.h"
#include "ProtocolEngine.h"
#include "ProtocolEngineDecoder.h"
#include "Signal_PortIn.h"
#include "Signal_PortTyped.h"

#include <QtDebug>

// The output port starts as an unconnected byte port, so getOutputPort has something to return
// before a signal is set.
ProtocolEngineEncoder::ProtocolEngineEncoder(ProtocolEngine* engine)
    : Signal_PortOwner(UpdateRule_allOnNewData, false)
    , engine(engine)
    , outputPort(new Signal_PortOutChar(this))
{
    echoEnabled = false;
}

ProtocolEngineEncoder::~ProtocolEngineEncoder()
{
    if (!inputPorts.isEmpty()) {
        qCritical().noquote()
            << QStringLiteral("ProtocolEngineEncoder::~ProtocolEngineEncoder(%1):Expecting all inputs to be disconnected")
                   .arg(name());
        // Left in the signals' lists they would be written to after the
        // encoder is gone: take them out and destroy them all the same.
        while (!inputPorts.isEmpty())
            removeInputPort(inputPorts.last());
    }
    // Done while the encoder is still whole; the unique_ptr deletes the port after this body.
    outputPort->setConnection(nullptr);
}

// --- Ports -------------------------------------------------------------------------

Signal_PortIn* ProtocolEngineEncoder::addInputPort(DataItem* signal)
{
    if (!signal)
        return nullptr;
    // Asking twice for one signal returns the same port, which keeps the list at one port per
    // signal.
    if (Signal_PortIn* existing = getInputPort(signal))
        return existing;
    std::unique_ptr<Signal_PortIn> port(signal->createInputPort(this));
    if (!port)
        return nullptr;
    // On refusal the unique_ptr deletes the new port, and the list stays as it was.
    if (!port->setConnection(signal)) {
        qWarning().noquote()
            << QStringLiteral("ProtocolEngineEncoder::addInputPort(%1): ERROR can't create connection").arg(name());
        return nullptr;
    }
    // What the decoder writes into the signal must not be sent again.
    port->excludedProducers.insert(engine->getDecoder());
    inputPorts.append(port.get());
    return port.release();
}

Signal_PortIn* ProtocolEngineEncoder::getInputPort(DataItem* signal) const
{
    // Keeps a null argument from matching a port that has lost its signal.
    if (!signal)
        return nullptr;
    for (Signal_PortIn* port : inputPorts)
        if (port->getSignal() == signal)
            return port;
    return nullptr;
}

bool ProtocolEngineEncoder::setOutputPort(DataItem* signal)
{
    if (!outputPort->setConnection(nullptr)) {
        qCritical().noquote()
            << QStringLiteral("ProtocolEngineEncoder::setOutputPort(%1): ERROR can't disconnect").arg(name());
        return false;
    }
    // Deletes the old port, hence the disconnect above. With a null signal there is no new port,
    // so the fallback below puts in an unconnected byte port and the call returns false.
    outputPort.reset(signal ? signal->createOutputPort(this) : nullptr);
    if (!outputPort) {
        outputPort.reset(new Signal_PortOutChar(this));
        qCritical().noquote()
            << QStringLiteral("ProtocolEngineEncoder::setOutputPort(%1): ERROR can't create port").arg(name());
        return false;
    }
    // On failure the port just made by the signal stays as the output port, unconnected.
    if (!outputPort->setConnection(signal)) {
        qWarning().noquote()
            << QStringLiteral("ProtocolEngineEncoder::setOutputPort(%1): ERROR can't create connection").arg(name());
        return false;
    }
    return true;
}

// The port leaves the list first, so a loop over last() gets shorter each time even if
// disconnecting fails. That failure shows only in the result; the port is deleted either way.
bool ProtocolEngineEncoder::removeInputPort(Signal_PortIn* port)
{
    inputPorts.removeOne(port);
    const bool disconnected = port->setConnection(nullptr);
    // The core forgets the port before it goes; the port's destructor then
    // hands its bound handler back to the core.
    if (Plugin_Protocol_Core* core = engine->getCore())
        core->removeEncoderInputPort(port);
    delete port;
    return disconnected;
}

// --- Port owner ----------------------------------------------------------------------

void ProtocolEngineEncoder::getInPorts(QList<Signal_PortIn*>& list)
{
    list.clear();
    list.append(inputPorts);
}

// The output port is listed even while unconnected, so its getSignal may be null for the caller.
void ProtocolEngineEncoder::getOutPorts(QList<Signal_PortOut*>& list)
{
    list.clear();
    list.append(outputPort.get());
}

bool ProtocolEngineEncoder::connectInput(DataItem* signal)
{
    Plugin_Protocol_Core* core = engine->getCore();
    return core && core->connectEncoderInput(signal);
}

bool ProtocolEngineEncoder::connectOutput(DataItem* signal)
{
    Plugin_Protocol_Core* core = engine->getCore();
    return core && core->connectEncoderOutput(signal);
}

bool ProtocolEngineEncoder::disconnectInput(DataItem* signal)
{
    // Clearing all answers true whatever the single removals returned, while the call for one
    // signal passes on its removal's result. A signal without a port counts as already
    // disconnected.
    if (!signal) {
        while (!inputPorts.isEmpty())
            removeInputPort(inputPorts.last());
        return true;
    }
    Signal_PortIn* port = getInputPort(signal);
    return port ? removeInputPort(port) : true;
}

bool ProtocolEngineEncoder::disconnectOutput(DataItem* signal)
{
    // With the output on one signal, a call for another changes nothing and returns true.
    if (signal && outputPort->getSignal() != signal)
        return true;
    return outputPort->setConnection(nullptr);
}

void ProtocolEngineEncoder::reload()
{
}

QString ProtocolEngineEncoder::name() const
{
    return QStringLiteral("Encoder: ") + engine->getProtocolName();
}

int ProtocolEngineEncoder::inputPortBufferDepth()
{
    return 0;
}

// The overloads keep the number's type up to the handler, where it selects the matching setValue.
// A value that is not direct, or whose port has no handler, is dropped silently.
void ProtocolEngineEncoder::receiveValue(Signal_PortIn* port, quint64 value, bool direct)
{
    if (!direct || !port)
        return;
    if (Plugin_Protocol_PortIn* handler = port->getProtocolPort())
        handler->setValue(value);
}

void ProtocolEngineEncoder::receiveValue(Signal_PortIn* port, qint64 value, bool direct)
{
    if (!direct || !port)
        return;
    if (Plugin_Protocol_PortIn* handler = port->getProtocolPort())
        handler->setValue(value);
}

void ProtocolEngineEncoder::receiveValue(Signal_PortIn* port, float value, bool direct)
{
    if (!direct || !port)
        return;
    if (Plugin_Protocol_PortIn* handler = port->getProtocolPort())
        handler->setValue(value);
}

// Bytes carry no direct flag, so whatever reaches the port goes on to the handler.
void ProtocolEngineEncoder::receiveValue(Signal_PortIn* port, QByteArray bytes)
{
    if (!port)
        return;
    if (Plugin_Protocol_PortIn* handler = port->getProtocolPort())
        handler->setValue(bytes);
}
