#include "Signal_PortOut.h"

#include "DataItem.h"
#include "QvLog_Interface.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwner.h"

#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace {

QString pathOf(const DataItem* signal)
{
    return signal ? signal->getTreeItemScopePath() : QString();
}

// The value a match event is checked against: the written value cut to the
// signal's width. A signal of width 0 has no width to cut to.
quint64 matchValueOf(const DataItem* signal, quint64 value)
{
    return signal->dataSize == 0 ? value : value & DataItem::mask(signal->dataSize);
}

// The ports of one of a signal's lists as they were when a write started.
// Hot path: a short list (the usual one or two ports) is copied onto the
// stack, a long one shares the list's storage (one reference count for all
// its ports); neither allocates.
template <class Port>
class PortSnapshot
{
public:
    PortSnapshot() = default;
    explicit PortSnapshot(const QList<Port*>& live)
        : count(live.size())
    {
        if (count <= inlineCapacity)
            std::copy(live.cbegin(), live.cend(), inlinePorts);
        else
            shared = live;
    }

    int size() const { return count; }
    Port* at(int index) const { return count <= inlineCapacity ? inlinePorts[index] : shared.at(index); }

    // True when the port at `index` is still connected to the signal as it
    // was at the start; `live` is the signal's list, so only valid while the
    // signal lives. A long list that still shares its storage has not
    // changed at all. Otherwise: listed means alive (a port leaves the list
    // before it goes), and a port that connected after the start counts
    // higher than the start, even when it sits where a port of the snapshot
    // did. A list that only grew holds the port at its old place, so the
    // search is for lists that shrank.
    bool isStillConnected(const QList<Port*>& live, int index, quint64 start) const
    {
        if (count > inlineCapacity && live.constBegin() == shared.constBegin())
            return true;
        Port* port = at(index);
        const bool listed = (index < live.size() && live.at(index) == port) || live.contains(port);
        return listed && port->connectionNumber() <= start;
    }

private:
    static constexpr int inlineCapacity = 4;
    Port* inlinePorts[inlineCapacity] = {};
    QList<Port*> shared;
    int count = 0;
};

// One signal that a write reaches (the written one, its register, or a field
// of a written register), as it was when the write started: its two port
// lists, taken once at the start, and a guard that tells whether a receiver
// deleted it meanwhile.
//
// Receivers run inside the write and may change anything: connect and
// disconnect ports, delete ports, owners, the signal itself or its register.
// So the write
// - hands the value only to ports of the snapshots, never to one that joined
//   later (a reader connected by a match event, a writer connected by a
//   consumer);
// - skips a port of the snapshots that left the signal meanwhile, deleted or
//   disconnected (and perhaps connected again: it left all the same);
// - ends the part of a signal that was deleted quietly, without touching it
//   again. The other signals of the write carry on if they are still there.
// Hot path: the guard is a few pointer stores, the snapshots allocate
// nothing (up to 8 fields of a register).
struct WriteTarget
{
    WriteTarget() = default;
    explicit WriteTarget(DataItem* target)
        : signal(target)
        , guard(target->lifeAnchor())
        , consumers(target->consumerPorts)
        , producers(target->producerPorts)
    {
    }

    bool alive() const { return guard.alive(); }

    DataItem* signal = nullptr;
    LifeGuard guard;
    PortSnapshot<Signal_PortIn> consumers;
    PortSnapshot<Signal_PortOut> producers;
};

// Hands a scalar record to one signal's consumers: match events, the tree
// view, every permitted input port, the echo. A receiver that deletes the
// signal ends its part of the write.
void publishScalar(WriteTarget& target, Signal_Data& data, quint64 matchValue, bool direct, bool raiseChange,
                   bool echo, Signal_PortOwner* producer, quint64 start)
{
    DataItem* signal = target.signal;
    signal->checkMatchEvent(matchValue);
    if (!target.alive())
        return;
    if (signal->updateModelValueEnabled) {
        signal->modelValue = signal->getValue();
        if (raiseChange) {
            signal->raiseValueChanged();
            if (!target.alive())
                return;
        }
    }
    for (int i = 0; i < target.consumers.size(); ++i) {
        Signal_PortIn* port = target.consumers.at(i);
        if (!target.consumers.isStillConnected(signal->consumerPorts, i, start))
            continue;
        if (port->isDispatchAllowed(producer)) {
            port->setValueAsScalar(data, direct);
            if (!target.alive())
                return;
        }
    }
    if (echo) {
        for (int i = 0; i < target.producers.size(); ++i) {
            Signal_PortOut* port = target.producers.at(i);
            if (!target.producers.isStillConnected(signal->producerPorts, i, start))
                continue;
            port->echo(data);
            if (!target.alive())
                return;
        }
    }
}

} // namespace

Signal_PortOut::Signal_PortOut(Signal_PortOwner* owner)
    : Signal_Port(owner)
{
}

Signal_PortOut::~Signal_PortOut()
{
    unlinkFromSignal();
}

void Signal_PortOut::unlinkFromSignal()
{
    if (!signal)
        return;
    // The owner may be half destroyed here: it is compared, never called.
    qvLogDebug([&] {
        return QStringLiteral("Signal_PortOut::~Signal_PortOut(%1): ERROR deleted while connected, "
                              "getSignal()->inputs.remove()")
            .arg(pathOf(signal));
    });
    signal->producerPorts.removeAll(this);
    if (signal->uniqueProducer == owner)
        signal->uniqueProducer = nullptr;
    signal = nullptr;
}

void Signal_PortOut::reset() {}

bool Signal_PortOut::setConnection(DataItem* target)
{
    if (!signal) {
        if (!target)
            return true;
        if (target->producerPorts.contains(this)) {
            qvLogDebug([&] {
                return QStringLiteral("Signal_PortOut::setConnection(%1): ERROR  already exixts "
                                      "getSignal()->inputs.append(%2)")
                    .arg(pathOf(target), owner->name());
            });
            return false;
        }
        qvLogDebug([&] {
            return QStringLiteral("Signal_PortOut::setConnection(%1): getSignal()->inputs.append(%2)")
                .arg(pathOf(target), owner->name());
        });
        target->producerPorts.append(this);
        signal = target;
        countConnection();
        if (owner->isUniqueProducer)
            target->setUniqueProducer(owner);
        owner->reload();
        return true;
    }
    if (!target) {
        const int index = signal->producerPorts.indexOf(this);
        if (index < 0) {
            qvLogDebug([&] {
                return QStringLiteral("Signal_PortOut::setConnection(%1): ERROR not found "
                                      "getSignal()->inputs.remove(%2)")
                    .arg(pathOf(signal), owner->name());
            });
            return false;
        }
        qvLogDebug([&] {
            return QStringLiteral("Signal_PortOut::setConnection(%1): getSignal()->inputs.remove(%2)")
                .arg(pathOf(signal), owner->name());
        });
        signal->producerPorts.removeAt(index);
        // Only the owner's own registration goes: a unique producer that
        // replaced this one keeps its place.
        if (owner->isUniqueProducer && signal->uniqueProducer == owner)
            signal->setUniqueProducer(nullptr);
        signal = nullptr;
        owner->reload();
        return true;
    }
    qvLogDebug([&] {
        return QStringLiteral("Signal_PortOut::setConnection(%1): ERROR disconnect signal first '%2'")
            .arg(pathOf(target), pathOf(signal));
    });
    return false;
}

void Signal_PortOut::toSignalData(quint64, Signal_Data&) {}
void Signal_PortOut::toSignalData(qint64, Signal_Data&) {}
void Signal_PortOut::toSignalData(bool, Signal_Data&) {}
void Signal_PortOut::toSignalData(float, Signal_Data&) {}
void Signal_PortOut::toSignalData(QString, Signal_Data&) {}
void Signal_PortOut::echo(QByteArray&) {}

void Signal_PortOut::setValue(Signal_Data& data)
{
    if (data.kind() != Signal_Data::Kind_scalar)
        setValueAsByteArray(signal, data, true, echoEnabled, owner);
    else
        setValueAsScalar(signal, data, true, echoEnabled, owner);
}

void Signal_PortOut::setValue(const Signal_Data& data)
{
    Signal_Data record = data;
    setValue(record);
}

void Signal_PortOut::setValue(QByteArray bytes)
{
    Signal_Data data;
    data.setKind(Signal_Data::Kind_byteArray);
    data.setBytes(bytes);
    setValue(data);
}

void Signal_PortOut::setValue(QString text)
{
    Signal_Data data;
    toSignalData(text, data);
    setValue(data);
}

void Signal_PortOut::setValueAsByteArray(DataItem* signal, Signal_Data& data, bool raiseChange, bool echo,
                                         Signal_PortOwner* producer)
{
    if (!signal)
        return;
    const quint64 start = Signal_Port::connectionCount();
    WriteTarget target(signal);
    if (signal->updateModelValueEnabled) {
        signal->modelValue = QVariant(data.bytes());
        if (raiseChange) {
            signal->raiseValueChanged();
            if (!target.alive())
                return;
        }
    }
    for (int i = 0; i < target.consumers.size(); ++i) {
        Signal_PortIn* port = target.consumers.at(i);
        if (!target.consumers.isStillConnected(signal->consumerPorts, i, start))
            continue;
        if (port->isDispatchAllowed(producer)) {
            port->setValueAsByteArray(data);
            if (!target.alive())
                return;
        }
    }
    // Byte arrays echo through the ports' byte-array echo, the one a char
    // port answers.
    if (echo) {
        QByteArray bytes = data.bytes();
        for (int i = 0; i < target.producers.size(); ++i) {
            Signal_PortOut* port = target.producers.at(i);
            if (!target.producers.isStillConnected(signal->producerPorts, i, start))
                continue;
            port->echo(bytes);
            if (!target.alive())
                return;
        }
    }
}

void Signal_PortOut::setValueAsScalar(DataItem* signal, Signal_Data& data, bool raiseChange, bool echo,
                                      Signal_PortOwner* producer)
{
    if (!signal)
        return;

    // Everything the write will reach, as it is now: the signal, the
    // register it is a field of, the fields it holds as a register.
    const quint64 start = Signal_Port::connectionCount();
    WriteTarget written(signal);
    DataItem* parent = signal->parentSignal;
    const bool intoRegister = parent && parent->typeId == DataItem::TypeId_register;
    const bool isRegister = signal->typeId == DataItem::TypeId_register;

    // Hot path: most writes reach the written signal alone, with no
    // register to keep in step.
    if (!intoRegister && !isRegister) {
        signal->currentValue = data;
        publishScalar(written, data, matchValueOf(signal, data.value()), true, raiseChange, echo, producer, start);
        return;
    }

    WriteTarget above;
    if (intoRegister)
        above = WriteTarget(parent);
    const QList<DataItem*> fieldList = isRegister ? signal->childSignals : QList<DataItem*>();
    QVarLengthArray<WriteTarget, 8> fields;
    if (isRegister) {
        fields.reserve(fieldList.size());
        for (DataItem* field : fieldList)
            fields.append(WriteTarget(field));
    }

    signal->currentValue = data;

    // A field keeps its register in step at once: its bits are replaced in
    // the register's value. Width 0 changes nothing; an offset of 64 or more
    // lies outside the register.
    std::optional<Signal_Data> registerRecord;
    if (intoRegister) {
        const quint64 fieldMask = DataItem::shiftLeft(DataItem::mask(signal->dataSize), signal->offset);
        const quint64 fieldBits =
            DataItem::shiftLeft(data.value() & DataItem::mask(signal->dataSize), signal->offset);
        registerRecord.emplace(data.time());
        registerRecord->setKind(Signal_Data::Kind_scalar);
        registerRecord->setValue((parent->currentValue.value() & ~fieldMask) | fieldBits);
        parent->currentValue = *registerRecord;
    }

    publishScalar(written, data, matchValueOf(signal, data.value()), true, raiseChange, echo, producer, start);

    // The register already holds the field's new bits, so its consumers hear
    // of them even when a receiver deleted the field meanwhile.
    if (intoRegister && above.alive())
        publishScalar(above, *registerRecord, registerRecord->value(), false, raiseChange, echo, producer, start);

    // A register hands every field its bits: the fields it had at the start
    // and still has.
    if (isRegister) {
        for (WriteTarget& field : fields) {
            if (!written.alive())
                return;
            if (!field.alive() || !DataItem::isStillListed(signal->childSignals, fieldList, field.signal))
                continue;
            DataItem* child = field.signal;
            Signal_Data fieldRecord(data.time());
            fieldRecord.setKind(Signal_Data::Kind_scalar);
            fieldRecord.setValue(DataItem::shiftRight(data.value(), child->offset) & DataItem::mask(child->dataSize));
            child->currentValue = fieldRecord;
            publishScalar(field, fieldRecord, fieldRecord.value(), false, raiseChange, echo, producer, start);
        }
    }
}

// --- Auto-get -------------------------------------------------------------------------

bool Signal_PortOut::hasAutoGet()
{
    return owner->hasAutoGet(signal);
}

bool Signal_PortOut::isAutoGetEnabled()
{
    return owner->isAutoGetEnabled(signal);
}

bool Signal_PortOut::setAutoGetEnabled(bool enabled)
{
    return owner->setAutoGetEnabled(signal, enabled);
}

bool Signal_PortOut::sendGetRequest()
{
    return owner->sendGetRequest(signal);
}
