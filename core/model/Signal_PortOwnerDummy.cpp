/*
 * Keeps one input and one output port and swaps either for a port of the signal's type when it is
 * connected. A connect detaches the old signal first, then asks the new one to create a port and
 * attaches it. Between calls neither pointer is null, so the methods use them unchecked.
 */
#include "Signal_PortOwnerDummy.h"

#include "DataItem.h"
#include "QvLog_Interface.h"
#include "Signal_PortTyped.h"

Signal_PortOwnerDummy::Signal_PortOwnerDummy(QString name)
    : Signal_PortOwner(UpdateRule_noAutoUpdate, false)
    , inputPort(std::make_unique<Signal_PortInChar>(this))
    , outputPort(std::make_unique<Signal_PortOutChar>(this))
    , ownerName(std::move(name))
{
    echoEnabled = false;
}

Signal_PortOwnerDummy::~Signal_PortOwnerDummy()
{
    if (inputPort->getSignal())
        qvLogDebug([&] {
            return QStringLiteral("Signal_PortOwnerDummy(%1)::~Signal_PortOwnerDummy(): ERROR IN expected to be "
                                  "disconnected")
                .arg(ownerName);
        });
    if (outputPort->getSignal())
        qvLogDebug([&] {
            return QStringLiteral("Signal_PortOwnerDummy(%1)::~Signal_PortOwnerDummy(): ERROR OUT expected to be "
                                  "disconnected")
                .arg(ownerName);
        });
    // Released by hand while ownerName is still alive: it is declared after the ports, so plain
    // member destruction would end it first, and a port asking its owner for name() on the way out
    // would read a destroyed string.
    inputPort.reset();
    outputPort.reset();
}

bool Signal_PortOwnerDummy::connectInput(DataItem* signal)
{
    if (!inputPort->setConnection(nullptr))
        return false;
    // A null signal makes this a plain disconnect that counts as success.
    if (!signal)
        return true;
    // The new port is created before the old one is deleted. A null result deletes the old one
    // too, hence the char port put in below.
    inputPort.reset(signal->createInputPort(this));
    if (!inputPort) {
        inputPort = std::make_unique<Signal_PortInChar>(this);
        qvLogDebug([&] {
            return QStringLiteral("Signal_PortOwnerDummy::connectInput(%1): ERROR can't create connection")
                .arg(ownerName);
        });
        return false;
    }
    if (inputPort->setConnection(signal))
        return true;
    qvLogDebug([&] {
        return QStringLiteral("Signal_PortOwnerDummy::connectInput(%1): ERROR can't create connection").arg(ownerName);
    });
    return false;
}

bool Signal_PortOwnerDummy::connectOutput(DataItem* signal)
{
    if (!outputPort->setConnection(nullptr))
        return false;
    if (!signal)
        return true;
    outputPort.reset(signal->createOutputPort(this));
    if (!outputPort) {
        outputPort = std::make_unique<Signal_PortOutChar>(this);
        qvLogDebug([&] {
            return QStringLiteral("Signal_PortOwnerDummy::connectOutput(%1): ERROR can't create connection")
                .arg(ownerName);
        });
        return false;
    }
    if (outputPort->setConnection(signal))
        return true;
    qvLogDebug([&] {
        return QStringLiteral("Signal_PortOwnerDummy::connectOutput(%1): ERROR can't create connection").arg(ownerName);
    });
    return false;
}

// The argument is ignored: whichever signal is connected is let go, and the port object stays.
bool Signal_PortOwnerDummy::disconnectInput(DataItem*)
{
    return inputPort->setConnection(nullptr);
}

bool Signal_PortOwnerDummy::disconnectOutput(DataItem*)
{
    return outputPort->setConnection(nullptr);
}

void Signal_PortOwnerDummy::reload() {}

QString Signal_PortOwnerDummy::name() const
{
    return ownerName;
}

int Signal_PortOwnerDummy::inputPortBufferDepth()
{
    return 0;
}

// Ownership stays here. A later connectInput with a signal deletes this port, so fetch the pointer
// again after connecting.
Signal_PortIn* Signal_PortOwnerDummy::inPort()
{
    return inputPort.get();
}

Signal_PortOut* Signal_PortOwnerDummy::outPort()
{
    return outputPort.get();
}
