#include "Signal_PortOut.h"

#include "DataItem.h"
#include "QvLog_Interface.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwner.h"

namespace {

void logDebug(const QString& text)
{
    if (qvLog)
        qvLog->log(QvLog_Interface::Type_debug, text);
}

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

// Hands a scalar record to the signal's consumers: match events, the tree
// view, every permitted input port, the echo. Runs over a snapshot of the
// port list, so receivers may connect and disconnect ports meanwhile; a port
// that left the list after the snapshot is skipped.
// Hot path: copies of the record and of the list share their data.
void publishScalar(DataItem* signal, Signal_Data& data, quint64 matchValue, bool direct, bool raiseChange,
                   bool echo, Signal_PortOwner* producer)
{
    signal->checkMatchEvent(matchValue);
    if (signal->updateModelValueEnabled) {
        signal->modelValue = signal->getValue();
        if (raiseChange)
            signal->raiseValueChanged();
    }
    const QList<Signal_PortIn*> ports = signal->consumerPorts;
    for (Signal_PortIn* port : ports) {
        if (!DataItem::isStillListed(signal->consumerPorts, ports, port))
            continue;
        if (port->isDispatchAllowed(producer))
            port->setValueAsScalar(data, direct);
    }
    if (echo)
        signal->echo(data);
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
    logDebug(QStringLiteral("Signal_PortOut::~Signal_PortOut(%1): ERROR deleted while connected, "
                            "getSignal()->inputs.remove()")
                 .arg(pathOf(signal)));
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
            logDebug(QStringLiteral("Signal_PortOut::setConnection(%1): ERROR  already exixts "
                                    "getSignal()->inputs.append(%2)")
                         .arg(pathOf(target), owner->name()));
            return false;
        }
        logDebug(QStringLiteral("Signal_PortOut::setConnection(%1): getSignal()->inputs.append(%2)")
                     .arg(pathOf(target), owner->name()));
        target->producerPorts.append(this);
        signal = target;
        if (owner->isUniqueProducer)
            target->setUniqueProducer(owner);
        owner->reload();
        return true;
    }
    if (!target) {
        const int index = signal->producerPorts.indexOf(this);
        if (index < 0) {
            logDebug(QStringLiteral("Signal_PortOut::setConnection(%1): ERROR not found "
                                    "getSignal()->inputs.remove(%2)")
                         .arg(pathOf(signal), owner->name()));
            return false;
        }
        logDebug(QStringLiteral("Signal_PortOut::setConnection(%1): getSignal()->inputs.remove(%2)")
                     .arg(pathOf(signal), owner->name()));
        signal->producerPorts.removeAt(index);
        // Only the owner's own registration goes: a unique producer that
        // replaced this one keeps its place.
        if (owner->isUniqueProducer && signal->uniqueProducer == owner)
            signal->setUniqueProducer(nullptr);
        signal = nullptr;
        owner->reload();
        return true;
    }
    logDebug(QStringLiteral("Signal_PortOut::setConnection(%1): ERROR disconnect signal first '%2'")
                 .arg(pathOf(target), pathOf(signal)));
    return false;
}

void Signal_PortOut::toSignalData(quint64, Signal_Data&) {}
void Signal_PortOut::toSignalData(qint64, Signal_Data&) {}
void Signal_PortOut::toSignalData(bool, Signal_Data&) {}
void Signal_PortOut::toSignalData(float, Signal_Data&) {}
void Signal_PortOut::toSignalData(QString, Signal_Data&) {}
void Signal_PortOut::echo(QByteArray&) {}

void Signal_PortOut::setValue(Signal_Data data)
{
    if (data.kind() != Signal_Data::Kind_scalar)
        setValueAsByteArray(signal, data, true, echoEnabled, owner);
    else
        setValueAsScalar(signal, data, true, echoEnabled, owner);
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
    if (signal->updateModelValueEnabled) {
        signal->modelValue = QVariant(data.bytes());
        if (raiseChange)
            signal->raiseValueChanged();
    }
    const QList<Signal_PortIn*> ports = signal->consumerPorts;
    for (Signal_PortIn* port : ports) {
        if (!DataItem::isStillListed(signal->consumerPorts, ports, port))
            continue;
        if (port->isDispatchAllowed(producer))
            port->setValueAsByteArray(data);
    }
    // Byte arrays echo through the ports' byte-array echo, the one a char
    // port answers.
    if (echo) {
        QByteArray bytes = data.bytes();
        signal->echo(bytes);
    }
}

void Signal_PortOut::setValueAsScalar(DataItem* signal, Signal_Data& data, bool raiseChange, bool echo,
                                      Signal_PortOwner* producer)
{
    if (!signal)
        return;
    signal->currentValue = data;

    // A field keeps its register in step at once: its bits are replaced in
    // the register's value. Width 0 changes nothing; an offset of 64 or more
    // lies outside the register.
    DataItem* parent = signal->parentSignal;
    const bool intoRegister = parent && parent->typeId == DataItem::TypeId_register;
    Signal_Data registerRecord = intoRegister ? Signal_Data(data.time()) : data;
    if (intoRegister) {
        const quint64 fieldMask = DataItem::shiftLeft(DataItem::mask(signal->dataSize), signal->offset);
        const quint64 fieldBits =
            DataItem::shiftLeft(data.value() & DataItem::mask(signal->dataSize), signal->offset);
        registerRecord.setKind(Signal_Data::Kind_scalar);
        registerRecord.setValue((parent->currentValue.value() & ~fieldMask) | fieldBits);
        parent->currentValue = registerRecord;
    }

    publishScalar(signal, data, matchValueOf(signal, data.value()), true, raiseChange, echo, producer);

    if (intoRegister)
        publishScalar(parent, registerRecord, registerRecord.value(), false, raiseChange, echo, producer);

    // A register hands every field its bits.
    if (signal->typeId == DataItem::TypeId_register) {
        const QList<DataItem*> fields = signal->childSignals;
        for (DataItem* field : fields) {
            if (!DataItem::isStillListed(signal->childSignals, fields, field))
                continue;
            Signal_Data fieldRecord(data.time());
            fieldRecord.setKind(Signal_Data::Kind_scalar);
            fieldRecord.setValue(DataItem::shiftRight(data.value(), field->offset) & DataItem::mask(field->dataSize));
            field->currentValue = fieldRecord;
            publishScalar(field, fieldRecord, fieldRecord.value(), false, raiseChange, echo, producer);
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
