#ifndef PLUGIN_PROTOCOL_PORTIN_H
#define PLUGIN_PROTOCOL_PORTIN_H

#include "qvkavrio_export.h"

#include <QByteArray>
#include <QtGlobal>

class DataItem;
class Plugin_Protocol_Core;
class Signal_PortIn;

// Base of a protocol core's per-signal input handler. The core binds one to
// each encoder input port (a signal that the protocol sends) with
// Signal_PortIn::setProtocolPort; the encoder hands the signal's new values
// to it, and the handler encodes them and writes the bytes with the core's
// writeToEncoderOutput. The port releases the handler through the core's
// deleteProtocolPort when it is bound to another one or destroyed.
class QVKAVRIO_EXPORT Plugin_Protocol_PortIn
{
public:
    // Only stores the two pointers; binding the handler to the port is the
    // caller's step.
    Plugin_Protocol_PortIn(Plugin_Protocol_Core* core, Signal_PortIn* port);
    virtual ~Plugin_Protocol_PortIn();

    Plugin_Protocol_PortIn(const Plugin_Protocol_PortIn&) = delete;
    Plugin_Protocol_PortIn& operator=(const Plugin_Protocol_PortIn&) = delete;

    // The signal behind the port got a new value of that kind.
    virtual void setValue(quint64 value) = 0;
    virtual void setValue(qint64 value) = 0;
    virtual void setValue(float value) = 0;
    virtual void setValue(QByteArray& bytes) = 0;
    // A get request for the signal is asked for (through the decoder).
    virtual void sendGetRequest() = 0;

    // The signal the handler's port is connected to; null when unconnected.
    DataItem* getSignal() const;
    Plugin_Protocol_Core* getCore() const { return core; }
    Signal_PortIn* getPort() const { return port; }

private:
    Plugin_Protocol_Core* core;
    Signal_PortIn* port;
};

#endif // PLUGIN_PROTOCOL_PORTIN_H
