/*
 * Turns values arriving at a signal into plain function calls: attach has the signal create an
 * input port, keeps it and connects it, after which the receiveValue overloads pass bytes or
 * scalars on. Values that arrive while their callback is unset are dropped.
 */
#ifndef BENCHSIGNALREADER_H
#define BENCHSIGNALREADER_H

#include "DataItem.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwner.h"

#include <QByteArray>

#include <functional>
#include <memory>

// The owner of one signal, the way a GUI item reads its input: every value
// that reaches it goes to the callback of its kind.
class BenchSignalReader : public Signal_PortOwner
{
public:
    BenchSignalReader()
        : Signal_PortOwner(UpdateRule_onNewData, false)
    {
    }
    ~BenchSignalReader() override
    {
        // Disconnects while the port still exists, since the member is destroyed only after this
        // body; a reader never attached has none.
        if (in)
            in->setConnection(nullptr);
    }
    bool attach(DataItem* signal)
    {
        // The signal is dereferenced here, so it must not be null.
        in.reset(signal->createInputPort(this));
        return in && in->setConnection(signal);
    }
    bool connectInput(DataItem* signal) override { return in && in->setConnection(signal); }
    bool connectOutput(DataItem*) override { return false; }
    // Having no port counts as already disconnected.
    bool disconnectInput(DataItem*) override { return !in || in->setConnection(nullptr); }
    bool disconnectOutput(DataItem*) override { return true; }
    void reload() override {}
    QString name() const override { return QStringLiteral("bench reader"); }
    int inputPortBufferDepth() override { return 0; }
    void receiveValue(Signal_PortIn*, QByteArray bytes) override
    {
        // Calling an empty std::function would throw.
        if (onBytes)
            onBytes(bytes);
    }
    void receiveValue(Signal_PortIn*, quint64 value, bool) override
    {
        if (onScalar)
            onScalar(value);
    }
    // Null before attach; the reader keeps ownership.
    Signal_PortIn* inPort() override { return in.get(); }

    std::function<void(const QByteArray&)> onBytes;
    std::function<void(quint64)> onScalar;

private:
    std::unique_ptr<Signal_PortIn> in;
};

#endif // BENCHSIGNALREADER_H
