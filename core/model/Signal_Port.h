#ifndef SIGNAL_PORT_H
#define SIGNAL_PORT_H

#include "LifeGuard.h"
#include "qvkavrio_export.h"

#include <QtGlobal>

class DataItem;
class Signal_PortOwner;

// Common part of input and output ports: an owner's connection to at most one
// signal. The owner is fixed for the port's life; the signal changes only
// through setConnection.
class QVKAVRIO_EXPORT Signal_Port
{
public:
    explicit Signal_Port(Signal_PortOwner* owner);
    Signal_Port(const Signal_Port&) = delete;
    Signal_Port& operator=(const Signal_Port&) = delete;

    virtual void reset() = 0;
    // Connects (a signal), disconnects (null) or refuses; see the subclasses.
    virtual bool setConnection(DataItem* signal) = 0;
    virtual ~Signal_Port();

    DataItem* getSignal() const { return signal; }
    Signal_PortOwner* getOwner() const { return owner; }

    // Code that calls out to owners while it holds this port watches it
    // with a LifeGuard: an owner may delete its own ports in a receiver.
    LifeGuard::Anchor& lifeAnchor() { return anchor; }

    // Every successful connect of any port counts once. A write notes the
    // count at its start; a port whose latest connect counts higher joined
    // its signal after that start, even if it sits where a port of the
    // start's list did (disconnected and connected again, or deleted and
    // another one made at the same address).
    static quint64 connectionCount() { return connections; }
    quint64 connectionNumber() const { return connectedAs; }

protected:
    // Called by setConnection after each successful connect.
    void countConnection() { connectedAs = ++connections; }

    // Called by a signal that had to drop this port from its list itself
    // (its owner failed to disconnect it), so the port does not keep a
    // pointer to a signal that no longer lists it.
    virtual void forgetSignal();

    DataItem* signal = nullptr;
    Signal_PortOwner* const owner;

private:
    static quint64 connections;
    quint64 connectedAs = 0;
    LifeGuard::Anchor anchor;

    friend class DataItem;
};

#endif // SIGNAL_PORT_H
