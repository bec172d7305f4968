/*
 * Supplies the neutral behaviour of a port owner: values are dropped, auto-get calls answer false
 * and there are no ports, so a subclass overrides just what it supports. The port lists are built
 * through the virtual inPort() and outPort(), and setUpdateRule() relies on getInPorts() in turn.
 * An owner with several input ports must therefore override getInPorts() for a rule change to
 * reach them all.
 */
#include "Signal_PortOwner.h"

#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

Signal_PortOwner::Signal_PortOwner(UpdateRule rule, bool isUniqueProducer)
    : updateRule(rule)
    , isUniqueProducer(isUniqueProducer)
{
}

Signal_PortOwner::~Signal_PortOwner() = default;

void Signal_PortOwner::getInPorts(QList<Signal_PortIn*>& list)
{
    list.clear();
    Signal_PortIn* port = inPort();
    // The default inPort() gives null, which leaves the list empty.
    if (port && port->getSignal())
        list.append(port);
}

void Signal_PortOwner::getOutPorts(QList<Signal_PortOut*>& list)
{
    list.clear();
    Signal_PortOut* port = outPort();
    if (port && port->getSignal())
        list.append(port);
}

bool Signal_PortOwner::isEcho()
{
    return echoEnabled;
}

void Signal_PortOwner::receiveValue(Signal_PortIn*, quint64, bool) {}
void Signal_PortOwner::receiveValue(Signal_PortIn*, qint64, bool) {}
void Signal_PortOwner::receiveValue(Signal_PortIn*, float, bool) {}
void Signal_PortOwner::receiveValue(Signal_PortIn*, QByteArray) {}
void Signal_PortOwner::receiveDefault(quint64) {}
void Signal_PortOwner::receiveDefault(qint64) {}
void Signal_PortOwner::receiveDefault(float) {}
void Signal_PortOwner::receiveDefault() {}
bool Signal_PortOwner::hasAutoGet(DataItem*) { return false; }
bool Signal_PortOwner::isAutoGetEnabled(DataItem*) { return false; }
bool Signal_PortOwner::setAutoGetEnabled(DataItem*, bool) { return false; }
bool Signal_PortOwner::sendGetRequest(DataItem*) { return false; }
Signal_PortIn* Signal_PortOwner::inPort() { return nullptr; }
Signal_PortOut* Signal_PortOwner::outPort() { return nullptr; }

void Signal_PortOwner::setUpdateRule(UpdateRule rule)
{
    updateRule = rule;
    QList<Signal_PortIn*> ports;
    getInPorts(ports);
    // The new rule is already stored, so a port that reads it from its owner while rebuilding sees
    // the new one.
    for (Signal_PortIn* port : ports)
        port->updateBufferDepth();
}
