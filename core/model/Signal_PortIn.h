#ifndef SIGNAL_PORTIN_H
#define SIGNAL_PORTIN_H

#include "Signal_Data.h"
#include "Signal_Port.h"
#include "qvkavrio_export.h"

#include <QSet>

#include <memory>

class Fifo;
class Plugin_Protocol_PortIn;

// An owner's connection for reading one signal. A write into the signal
// reaches every permitted input port at once; the port either hands the value
// to its owner straight away (rules 1 and 2) or keeps it, the latest value or
// a ring buffer of them (rules 4 and 8), until the owner or the GUI timer
// takes it. The typed subclasses convert records into the owner's receivers.
class QVKAVRIO_EXPORT Signal_PortIn : public Signal_Port
{
public:
    // How a protocol-side port is handed back to the protocol core that made
    // it. The engine room installs it; the signal model only stores the
    // pointer.
    using ProtocolPortRelease = void (*)(Plugin_Protocol_PortIn* port);
    static void setProtocolPortRelease(ProtocolPortRelease release);

    explicit Signal_PortIn(Signal_PortOwner* owner);

    // Empties the buffer, clears newValue and takes the signal's default as
    // value; the typed ports then report the default to the owner.
    void reset() override;
    // Connect (not connected, signal given), disconnect (connected, null),
    // nothing (neither); anything else is refused with a debug message.
    bool setConnection(DataItem* signal) override;
    // A port deleted while still connected takes itself out of the signal's
    // list first, so the next write does not reach a deleted port.
    ~Signal_PortIn() override;

    // Takes the next waiting value into `value`; false when none waits.
    virtual bool getValue();
    virtual void dispatchToOwner(Signal_Data& data, bool direct) = 0;

    // Called by the writing side for every permitted input port.
    void setValueAsScalar(Signal_Data& data, bool direct);
    void setValueAsByteArray(Signal_Data& data);
    bool isDispatchAllowed(Signal_PortOwner* producer) const;

    // Under rule 4 only: hands every waiting value to the owner, oldest
    // first. A receiver that deletes or replaces this port ends the drain.
    void updateOwner();

    // Byte-wise reading for owners that consume byte streams.
    int getBufferLength();
    int takeValues(char* destination, int maximum, bool dropPartial);
    int readValueIntoBuffer(Signal_Data* data, char* destination, int maximum, bool* complete);

    // Buffer management: a depth above 1 makes a ring of that many values.
    void setBuffer(int depth, int valueSize);
    void updateBufferDepth();
    void setBufferMetaData(bool on);
    void clearBuffer();
    Fifo* getBuffer() const { return buffer.get(); }
    bool isBufferMetaData() const { return bufferMetaData; }

    // Forwarded to the connected signal; false without one.
    bool hasAutoGet();
    bool isAutoGetEnabled();
    bool setAutoGetEnabled(bool enabled);
    bool sendGetRequest();

    // Binds a protocol-side port; a different one bound before is released.
    void setProtocolPort(Plugin_Protocol_PortIn* port);
    Plugin_Protocol_PortIn* getProtocolPort() const { return protocolPort; }

    // A value waits to be taken by the owner.
    bool newValue = false;
    // Owners whose writes this port ignores; holds the port's own owner.
    QSet<Signal_PortOwner*> excludedProducers;
    // Milliseconds a value waits for room in a full buffer when another
    // thread can drain it; on the GUI thread nothing can, so it never waits.
    int writeTimeout = 10;
    // The latest value (or the one taken last from the buffer).
    Signal_Data value;
    // Read and set only by the protocol engine's decoder.
    bool autoGetEnabled = false;

protected:
    void forgetSignal() override;

private:
    void unlinkFromSignal();
    void appendToBuffer(const Signal_Data& data, bool byteArray);
    // "Data dropped for signal %1 (%2 bytes)" to Qt's warning channel.
    void reportDrop(int bytes) const;
    bool isBufferEmpty() const;
    int bufferWriteTimeout() const;
    void releaseProtocolPort();

    std::unique_ptr<Fifo> buffer;
    // Size of one buffer element: a pointer with meta data, else the value's
    // width in bytes.
    int elementSize = 0;
    Plugin_Protocol_PortIn* protocolPort = nullptr;
    bool bufferMetaData = false;
};

#endif // SIGNAL_PORTIN_H
