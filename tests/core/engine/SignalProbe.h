/*
 * Stands at the far end of a signal: a test writes numbers or bytes into it and looks up
 * afterwards what came back. The constructor has the signal make both ports and connects them;
 * received values then pile up in two lists in order of arrival, until the test clears them.
 */
#ifndef SIGNALPROBE_H
#define SIGNALPROBE_H

#include "DataItem.h"
#include "Signal_Data.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwner.h"

#include <QByteArray>
#include <QList>

#include <memory>

// Reads and writes one signal through the signal's own typed ports, the way
// a GUI item does, and records every value it receives. It never receives
// its own writes.
class SignalProbe : public Signal_PortOwner
{
public:
    explicit SignalProbe(DataItem* signal)
        : Signal_PortOwner(UpdateRule_onNewData, false)
        , in(signal->createInputPort(this))
        , out(signal->createOutputPort(this))
    {
        echoEnabled = false;
        in->setConnection(signal);
        out->setConnection(signal);
    }
    ~SignalProbe() override
    {
        // Both ports are disconnected while the probe is still whole; the unique pointers delete
        // them after this body.
        in->setConnection(nullptr);
        out->setConnection(nullptr);
    }

    void write(quint64 value)
    {
        Signal_Data data;
        out->toSignalData(value, data);
        out->setValue(data);
    }
    void write(const QByteArray& bytes) { out->setValue(bytes); }

    bool connectInput(DataItem*) override { return false; }
    bool connectOutput(DataItem*) override { return false; }
    bool disconnectInput(DataItem*) override { return in->setConnection(nullptr); }
    bool disconnectOutput(DataItem*) override { return out->setConnection(nullptr); }
    void reload() override {}
    QString name() const override { return QStringLiteral("probe"); }
    int inputPortBufferDepth() override { return 0; }
    void receiveValue(Signal_PortIn*, quint64 value, bool) override { numbers.append(value); }
    // Signed values share the list with unsigned ones by their bit pattern: -1 is recorded as
    // 18446744073709551615. Floats are dropped.
    void receiveValue(Signal_PortIn*, qint64 value, bool) override { numbers.append(quint64(value)); }
    void receiveValue(Signal_PortIn*, float, bool) override {}
    void receiveValue(Signal_PortIn*, QByteArray value) override { bytes.append(value); }

    // Everything received as bytes, joined.
    QByteArray stream() const { return bytes.join(); }

    // Declared before the ports, so the lists exist before a port can deliver and outlive both
    // ports.
    QList<quint64> numbers;
    QList<QByteArray> bytes;
    std::unique_ptr<Signal_PortIn> in;
    std::unique_ptr<Signal_PortOut> out;
};

#endif // SIGNALPROBE_H
