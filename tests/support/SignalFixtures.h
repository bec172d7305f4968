#ifndef SIGNALFIXTURES_H
#define SIGNALFIXTURES_H

// Signals, ports and a recording owner for tests (and benchmarks) that drive
// the signal model without the typed classes. Header only: the program that
// includes it links qvKavrio.
#include "DataItem.h"
#include "Signal_Data.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwner.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// A signal holding an unsigned 64-bit value of any bit width, enough to drive
// the base class and the ports without the typed classes. The TypeId is
// free, so the same class stands in for a register, a field or a container.
class TestSignal : public DataItem
{
public:
    explicit TestSignal(QString signalName, TypeId type = TypeId_uint64, unsigned int bits = 64,
                        bool container = true, unsigned int bytes = 8)
        : DataItem(QStringLiteral("test"), type, bits, container)
        , bytes(bytes)
    {
        name = std::move(signalName);
    }

    Signal_PortIn* createInputPort(Signal_PortOwner* owner) override;
    Signal_PortOut* createOutputPort(Signal_PortOwner* owner) override;
    unsigned int valueByteSize() override { return bytes; }
    QVariant getValue() override { return QVariant(qulonglong(currentValue.value())); }
    void setMinimum(QString text) override { minValue.setValue(stringToUint(text)); }
    QVariant getMinimum() override { return QVariant(qulonglong(minValue.value())); }
    void setMaximum(QString text) override { maxValue.setValue(stringToUint(text)); }
    QVariant getMaximum() override { return QVariant(qulonglong(maxValue.value())); }
    void setDefault(QString text) override { defaultValue.setValue(stringToUint(text)); }
    QVariant getDefault() override { return QVariant(qulonglong(defaultValue.value())); }
    QVariant getDisplayValue() override { return modelValue; }
    AbstractTreeItem* createInstance() override
    {
        return new TestSignal(QString(), typeId, dataSize, acceptsTreeItemChilds(), bytes);
    }

    unsigned int bytes;
};

// Ports that pass the raw 64-bit value on, and report what they do to their
// owner's receivers.
class TestPortIn : public Signal_PortIn
{
public:
    using Signal_PortIn::Signal_PortIn;
    void dispatchToOwner(Signal_Data& data, bool direct) override
    {
        if (data.isScalar())
            getOwner()->receiveValue(this, quint64(data.value()), direct);
        else
            getOwner()->receiveValue(this, data.bytes());
    }
    void reset() override
    {
        Signal_PortIn::reset();
        getOwner()->receiveDefault(quint64(getSignal()->defaultValue.value()));
    }
};

class TestPortOut : public Signal_PortOut
{
public:
    using Signal_PortOut::Signal_PortOut;
    void toSignalData(quint64 number, Signal_Data& data) override
    {
        data.setKind(Signal_Data::Kind_scalar);
        data.setValue(number);
    }
    void echo(Signal_Data& data) override
    {
        if (getOwner()->isEcho())
            getOwner()->receiveValue(nullptr, quint64(data.value()), true);
    }
    void echo(QByteArray& bytes) override
    {
        if (getOwner()->isEcho())
            getOwner()->receiveValue(nullptr, bytes);
    }
    void reset() override { getOwner()->receiveDefault(quint64(getSignal()->defaultValue.value())); }
};

inline Signal_PortIn* TestSignal::createInputPort(Signal_PortOwner* owner)
{
    return new TestPortIn(owner);
}

inline Signal_PortOut* TestSignal::createOutputPort(Signal_PortOwner* owner)
{
    return new TestPortOut(owner);
}

// An owner with one input and one output port that records every call it
// gets, two ways:
// - the journal, in order: "in 5", "in 5 derived", "echo 5", "bytes abc",
//   "echo bytes abc", "default 3", "reload";
// - per kind, every value received, echoes included: `values` (unsigned and
//   signed), `floats`, `byteArrays`.
// Its ports start as plain test ports; attach() puts the signal's own typed
// ports in their place, the way a GUI item reads and writes a signal.
// The ports are deleted with the owner, connected or not: a port deleted
// while connected takes itself off its signal.
class RecordingOwner : public Signal_PortOwner
{
public:
    explicit RecordingOwner(QString ownerName = QStringLiteral("recorder"), UpdateRule rule = UpdateRule_onNewData,
                            int depth = 0)
        : Signal_PortOwner(rule, false)
        , ownerName(std::move(ownerName))
        , depth(depth)
        , in(std::make_unique<TestPortIn>(this))
        , out(std::make_unique<TestPortOut>(this))
    {
    }
    ~RecordingOwner() override
    {
        in.reset();
        out.reset();
    }

    // Connects both ports to the signal through ports the signal makes. Such
    // an owner hears no echo of its own writes (a test may turn it back on):
    // what it records came through its input port.
    bool attach(DataItem* signal)
    {
        echoEnabled = false;
        in.reset(signal->createInputPort(this));
        out.reset(signal->createOutputPort(this));
        return in && out && in->setConnection(signal) && out->setConnection(signal);
    }

    bool connectInput(DataItem* signal) override { return in && in->setConnection(signal); }
    bool connectOutput(DataItem* signal) override { return out && out->setConnection(signal); }
    bool disconnectInput(DataItem*) override
    {
        if (disconnectAnswer >= 0)
            return disconnectAnswer == 1;
        return !in || in->setConnection(nullptr);
    }
    bool disconnectOutput(DataItem*) override
    {
        if (disconnectAnswer >= 0)
            return disconnectAnswer == 1;
        return !out || out->setConnection(nullptr);
    }
    void reload() override
    {
        if (recordReloads)
            journal << QStringLiteral("reload");
    }
    QString name() const override { return ownerName; }
    int inputPortBufferDepth() override { return depth; }
    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override
    {
        journal << QStringLiteral("%1 %2%3")
                       .arg(port ? QStringLiteral("in") : QStringLiteral("echo"), QString::number(value, 16),
                            direct ? QString() : QStringLiteral(" derived"));
        values.append(value);
        received();
    }
    void receiveValue(Signal_PortIn*, qint64 value, bool) override
    {
        values.append(quint64(value));
        received();
    }
    void receiveValue(Signal_PortIn*, float value, bool) override
    {
        floats.append(value);
        received();
    }
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override
    {
        journal << (port ? QStringLiteral("bytes ") : QStringLiteral("echo bytes ")) + QString::fromUtf8(bytes);
        byteArrays.append(bytes);
        received();
    }
    void receiveDefault(quint64 value) override
    {
        journal << QStringLiteral("default %1").arg(value, 0, 16);
        received();
    }
    Signal_PortIn* inPort() override { return in.get(); }
    Signal_PortOut* outPort() override { return out.get(); }

    // Writes a number through the output port, converted by the port.
    void write(quint64 number)
    {
        Signal_Data data;
        out->toSignalData(number, data);
        out->setValue(data);
    }
    void write(const QByteArray& bytes) { out->setValue(bytes); }

    QStringList take()
    {
        QStringList copy = journal;
        journal.clear();
        return copy;
    }
    // Everything received as bytes, joined.
    QByteArray stream() const { return byteArrays.join(); }

    QString ownerName;
    int depth;
    std::unique_ptr<Signal_PortIn> in;
    std::unique_ptr<Signal_PortOut> out;
    QStringList journal;
    QVector<quint64> values;
    QVector<float> floats;
    QList<QByteArray> byteArrays;
    bool recordReloads = false;
    // -1: disconnect for real; 0: refuse; 1: claim success but keep the port.
    int disconnectAnswer = -1;
    // Runs after every value or default the owner received (and recorded),
    // so that a test can act from inside a write: connect, disconnect or
    // delete ports, signals, even this owner.
    std::function<void()> whenReceived;

private:
    void received()
    {
        if (!whenReceived)
            return;
        // A copy: the hook may delete this owner, and with it the original.
        const std::function<void()> hook = whenReceived;
        hook();
    }
};

// An owner that only writes, through one output port of the type given,
// the way a GUI item's output writes its signal.
template <typename PortOut>
class PortWriter : public Signal_PortOwner
{
public:
    PortWriter()
        : Signal_PortOwner(UpdateRule_onNewData, false)
        , out(this)
    {
        echoEnabled = false;
    }
    ~PortWriter() override { out.setConnection(nullptr); }
    bool connectInput(DataItem*) override { return false; }
    bool connectOutput(DataItem* signal) override { return out.setConnection(signal); }
    bool disconnectInput(DataItem*) override { return true; }
    bool disconnectOutput(DataItem*) override { return out.setConnection(nullptr); }
    void reload() override {}
    QString name() const override { return QStringLiteral("writer"); }
    int inputPortBufferDepth() override { return 0; }

    void write(quint64 value)
    {
        Signal_Data data;
        out.toSignalData(value, data);
        out.setValue(data);
    }

    PortOut out;
};

// A scope root with signals below it, as the signal pool holds them.
struct SignalTree
{
    SignalTree()
    {
        root = std::make_unique<TestSignal>(QStringLiteral("root"), DataItem::TypeId_signals, 0);
        root->setTreeItemScopeRoot(true);
    }
    // A new signal below `parent`; null when the tree refuses it.
    TestSignal* add(DataItem* parent, const QString& signalName, DataItem::TypeId type = DataItem::TypeId_uint64,
                    unsigned int bits = 64, quint64 offset = 0)
    {
        auto* signal = new TestSignal(signalName, type, bits);
        signal->offset = offset;
        if (signal->setTreeItemParent(parent, -1))
            return signal;
        delete signal;
        return nullptr;
    }
    // Deletes a signal the way the editor does: out of its parent, then gone.
    static void remove(DataItem* signal)
    {
        signal->getTreeItemParent()->deleteTreeItemChild(signal);
    }
    std::unique_ptr<TestSignal> root;
};

#endif // SIGNALFIXTURES_H
