#ifndef SIGNAL_PORT_H
#define SIGNAL_PORT_H

#include "qvkavrio_export.h"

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

protected:
    // Called by a signal that had to drop this port from its list itself
    // (its owner failed to disconnect it), so the port does not keep a
    // pointer to a signal that no longer lists it.
    virtual void forgetSignal();

    DataItem* signal = nullptr;
    Signal_PortOwner* const owner;

    friend class DataItem;
};

#endif // SIGNAL_PORT_H
