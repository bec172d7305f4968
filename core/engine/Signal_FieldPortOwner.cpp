/*
 * Binds a field to a signal through the input or the output port, as its direction allows. Both
 * connect methods first undo the old connection, then check the direction, then replace the port
 * by one the signal makes, so a refusal after the first step leaves the field unbound. The port
 * pointers stay non-null as long as the idle makers deliver, and the other methods use them
 * untested.
 */
#include "Signal_FieldPortOwner.h"

#include "DataItem.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

// The ports are made from the parameter, because the idlePorts member is initialised after them.
// The makers get an owner still under construction. className is kept as a pointer, so its text
// has to outlive the field.
Signal_FieldPortOwner::Signal_FieldPortOwner(UpdateRule rule, const char* className, IdlePorts idlePorts)
    : Signal_PortOwner(rule, false)
    , inputPort(idlePorts.createIn(this))
    , outputPort(idlePorts.createOut(this))
    , className(className)
    , idlePorts(idlePorts)
{
}

// Defined here because deleting through the unique_ptrs needs the complete port types, which the
// header only declares.
Signal_FieldPortOwner::~Signal_FieldPortOwner() = default;

void Signal_FieldPortOwner::reportFailure(const char* method, const char* reason)
{
    // One arg call fills all four places in a single pass, so a field name containing "%4" is
    // printed unchanged.
    reportConnectionError(QStringLiteral("%1::%2(%3): %4")
                              .arg(QLatin1String(className), QLatin1String(method), name(), QLatin1String(reason)));
}

bool Signal_FieldPortOwner::connectInput(DataItem* signal)
{
    static const char* const method = "connectInput";
    static const char* const failed = "ERROR can't create connection";
    // An old connection that will not come undone leaves the field as it
    // was: no success.
    if (!inputPort->setConnection(nullptr)) {
        reportFailure(method, failed);
        return false;
    }
    if (!signal)
        return true;
    if (direction == 1) {
        reportFailure(method, "Field direction is RX, can not connect input");
        return false;
    }
    inputPort.reset(signal->createInputPort(this));
    if (!inputPort) {
        inputPort.reset(idlePorts.createIn(this));
        reportFailure(method, failed);
        return false;
    }
    prepareInputPort(inputPort.get());
    if (!inputPort->setConnection(signal)) {
        reportFailure(method, failed);
        return false;
    }
    return true;
}

bool Signal_FieldPortOwner::connectOutput(DataItem* signal)
{
    static const char* const method = "connectOutput";
    static const char* const failed = "ERROR can't create connection";
    if (!outputPort->setConnection(nullptr)) {
        reportFailure(method, failed);
        return false;
    }
    if (!signal)
        return true;
    if (direction == 0) {
        reportFailure(method, "Field direction is TX, can not connect output");
        return false;
    }
    outputPort.reset(signal->createOutputPort(this));
    if (!outputPort) {
        outputPort.reset(idlePorts.createOut(this));
        reportFailure(method, failed);
        return false;
    }
    if (!outputPort->setConnection(signal)) {
        reportFailure(method, failed);
        return false;
    }
    return true;
}

// The signal is ignored: the port holds one connection at most, and that one is undone.
bool Signal_FieldPortOwner::disconnectInput(DataItem*)
{
    return inputPort->setConnection(nullptr);
}

bool Signal_FieldPortOwner::disconnectOutput(DataItem*)
{
    return outputPort->setConnection(nullptr);
}

Signal_PortIn* Signal_FieldPortOwner::inPort()
{
    return inputPort.get();
}

Signal_PortOut* Signal_FieldPortOwner::outPort()
{
    return outputPort.get();
}

void Signal_FieldPortOwner::setDirection(int newDirection)
{
    // The signal is read before disconnecting, which clears it from the port. The direction
    // changes before connecting, as connectOutput refuses 0: going from 0 to 1 frees the input,
    // stores 1, then binds the output. If that binding fails, the new direction stays and the
    // field is unbound.
    if (newDirection == 1 && inputPort->getSignal()) {
        DataItem* signal = inputPort->getSignal();
        disconnectInput(signal);
        direction = 1;
        connectOutput(signal);
        return;
    }
    if (newDirection == 0 && outputPort->getSignal()) {
        DataItem* signal = outputPort->getSignal();
        disconnectOutput(signal);
        direction = 0;
        connectInput(signal);
        return;
    }
    // Reached when no signal has to move, for instance when the direction is set to the value it
    // already has.
    direction = newDirection;
}

void Signal_FieldPortOwner::disconnectPorts()
{
    if (inputPort->getSignal())
        inputPort->setConnection(nullptr);
    if (outputPort->getSignal())
        outputPort->setConnection(nullptr);
}
