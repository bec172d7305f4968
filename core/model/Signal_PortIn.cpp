#include "Signal_PortIn.h"

#include "DataItem.h"
#include "Fifo.h"
#include "QvLog_Interface.h"
#include "Signal_PortOwner.h"

#include <QCoreApplication>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

Signal_PortIn::ProtocolPortRelease protocolPortRelease = nullptr;

QString pathOf(const DataItem* signal)
{
    return signal ? signal->getTreeItemScopePath() : QString();
}

quint64 lowBytesOf(const unsigned char* bytes, int count)
{
    quint64 value = 0;
    std::memcpy(&value, bytes, size_t(std::min(count, int(sizeof(value)))));
    return qFromLittleEndian(value);
}

} // namespace

void Signal_PortIn::setProtocolPortRelease(ProtocolPortRelease release)
{
    protocolPortRelease = release;
}

Signal_PortIn::Signal_PortIn(Signal_PortOwner* owner)
    : Signal_Port(owner)
{
    excludedProducers.insert(owner);
    value.setKind(Signal_Data::Kind_scalar);
}

Signal_PortIn::~Signal_PortIn()
{
    unlinkFromSignal();
    clearBuffer();
    buffer.reset();
    releaseProtocolPort();
}

void Signal_PortIn::unlinkFromSignal()
{
    if (!signal)
        return;
    // The owner may be half destroyed here: neither its name nor its reload
    // is asked for.
    qvLogDebug([&] {
        return QStringLiteral("Signal_PortIn::~Signal_PortIn(%1): ERROR deleted while connected, "
                              "getSignal()->outputs.remove()")
            .arg(pathOf(signal));
    });
    signal->consumerPorts.removeAll(this);
    signal = nullptr;
}

void Signal_PortIn::forgetSignal()
{
    signal = nullptr;
    setBuffer(0, 0);
}

void Signal_PortIn::reset()
{
    clearBuffer();
    newValue = false;
    if (signal)
        value = signal->defaultValue;
}

bool Signal_PortIn::setConnection(DataItem* target)
{
    if (!signal) {
        if (!target)
            return true;
        if (target->consumerPorts.contains(this)) {
            qvLogDebug([&] {
                return QStringLiteral("Signal_PortIn::setConnection(%1): ERROR  already exixts "
                                      "getSignal()->outputs.append(%2)")
                    .arg(pathOf(target), owner->name());
            });
            return false;
        }
        qvLogDebug([&] {
            return QStringLiteral("Signal_PortIn::setConnection(%1): getSignal()->outputs.append(%2)")
                .arg(pathOf(target), owner->name());
        });
        target->consumerPorts.append(this);
        signal = target;
        countConnection();
        updateBufferDepth();
        owner->reload();
        return true;
    }
    if (!target) {
        const int index = signal->consumerPorts.indexOf(this);
        if (index < 0) {
            qvLogDebug([&] {
                return QStringLiteral("Signal_PortIn::setConnection(%1): ERROR not found "
                                      "getSignal()->outputs.remove(%2)")
                    .arg(pathOf(signal), owner->name());
            });
            return false;
        }
        qvLogDebug([&] {
            return QStringLiteral("Signal_PortIn::setConnection(%1): getSignal()->outputs.remove(%2)")
                .arg(pathOf(signal), owner->name());
        });
        signal->consumerPorts.removeAt(index);
        signal = nullptr;
        setBuffer(0, 0);
        owner->reload();
        return true;
    }
    qvLogDebug([&] {
        return QStringLiteral("Signal_PortIn::setConnection(%1): ERROR disconnect signal first '%2'")
            .arg(pathOf(target), pathOf(signal));
    });
    return false;
}

// --- Receiving ----------------------------------------------------------------

bool Signal_PortIn::isDispatchAllowed(Signal_PortOwner* producer) const
{
    Signal_PortOwner* unique = signal ? signal->uniqueProducer : nullptr;
    if (unique)
        return (owner == unique || producer == unique) && owner != producer;
    return !excludedProducers.contains(producer);
}

// Hot path: a record shared with the writer, no allocation unless the buffer
// keeps whole records.
void Signal_PortIn::setValueAsScalar(Signal_Data& data, bool direct)
{
    if (owner->updateRule & (Signal_PortOwner::UpdateRule_onNewData | Signal_PortOwner::UpdateRule_allOnNewData)) {
        value = data;
        dispatchToOwner(value, direct);
        return;
    }
    if (buffer) {
        appendToBuffer(data, false);
        newValue = !isBufferEmpty();
        return;
    }
    value = data;
    newValue = true;
}

void Signal_PortIn::setValueAsByteArray(Signal_Data& data)
{
    if (owner->updateRule & (Signal_PortOwner::UpdateRule_onNewData | Signal_PortOwner::UpdateRule_allOnNewData)) {
        value = data;
        dispatchToOwner(value, true);
        return;
    }
    if (buffer) {
        appendToBuffer(data, true);
        newValue = !isBufferEmpty();
        return;
    }
    value = data;
    newValue = true;
}

void Signal_PortIn::appendToBuffer(const Signal_Data& data, bool byteArray)
{
    const int timeout = bufferWriteTimeout();
    if (bufferMetaData) {
        // One reference per value: the heap-held copy shares the record.
        auto* held = new Signal_Data(data);
        if (buffer->write(&held, int(sizeof(held)), timeout) != 0)
            delete held; // no room: the value is dropped
        return;
    }
    if (byteArray) {
        // An array goes in whole or not at all: a cut tail would be glued to
        // the next array and corrupt the stream behind it. The buffer moves
        // whole values of the signal's width only, so an array that is not
        // made of whole values cannot go in whole either (the buffer would
        // keep its whole values and lose the rest without a word); neither
        // can one that is larger than the buffer or finds no room.
        const QByteArray& bytes = data.bytes();
        const int size = bytes.size();
        if (size == 0)
            return;
        if (size % std::max(elementSize, 1) != 0 || size > buffer->wholeCapacity()
            || !buffer->canWriteCount(size, timeout)) {
            reportDrop(size);
            return;
        }
        buffer->write(bytes.constData(), size, 0);
        return;
    }
    const quint64 raw = qToLittleEndian(data.value());
    buffer->write(&raw, std::min(elementSize, int(sizeof(raw))), timeout);
}

void Signal_PortIn::reportDrop(int bytes) const
{
    // One arg for all markers: a name may hold "%1" of its own.
    qWarning("%s", qUtf8Printable(QStringLiteral("Data dropped for signal %1 (%2 bytes)")
                                      .arg(signal ? signal->name : QString(), QString::number(bytes))));
}

int Signal_PortIn::bufferWriteTimeout() const
{
    // Waiting helps only when another thread empties the buffer; the GUI
    // thread waiting for itself would stall for nothing.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return 0;
    return writeTimeout;
}

bool Signal_PortIn::isBufferEmpty() const
{
    return !buffer || buffer->getCount() == 0;
}

bool Signal_PortIn::getValue()
{
    if (!newValue)
        return false;
    if (!buffer) {
        newValue = false;
        return true;
    }
    if (bufferMetaData) {
        Signal_Data* held = nullptr;
        if (buffer->read(&held, int(sizeof(held)), 0) == 0 && held) {
            value = *held;
            delete held;
        }
    } else {
        unsigned char raw[sizeof(quint64)] = {};
        const int width = std::min(elementSize, int(sizeof(raw)));
        if (buffer->read(raw, width, 0) == 0) {
            value.setKind(Signal_Data::Kind_scalar);
            value.setValue(lowBytesOf(raw, width));
        }
    }
    newValue = !isBufferEmpty();
    return true;
}

void Signal_PortIn::updateOwner()
{
    if (owner->updateRule != Signal_PortOwner::UpdateRule_onRequest)
        return;
    // The owner's receiver may replace or delete this very port (an owner
    // that connects again makes a new port): the drain ends with the port,
    // and what still waited in it goes with it.
    const LifeGuard self(lifeAnchor());
    while (getValue()) {
        dispatchToOwner(value, true);
        if (!self.alive())
            return;
    }
}

// --- Byte-wise reading --------------------------------------------------------------

int Signal_PortIn::getBufferLength()
{
    if (buffer) {
        if (bufferMetaData) {
            // What takeValues gives for the next record: its bytes, or the
            // value's width for a scalar. A scalar counted as 0 bytes would
            // never be asked for and would hold up every record behind it.
            Signal_Data* held = nullptr;
            if (buffer->next(&held, int(sizeof(held))) != 0 || !held)
                return 0;
            if (held->isScalar())
                return signal ? int(signal->valueByteSize()) : 0;
            return held->bytes().size();
        }
        return buffer->getCount();
    }
    if (newValue && signal)
        return int(signal->valueByteSize());
    return 0;
}

int Signal_PortIn::readValueIntoBuffer(Signal_Data* data, char* destination, int maximum, bool* complete)
{
    bool whole = false;
    int copied = 0;
    if (data && !data->isScalar()) {
        const QByteArray& bytes = data->bytes();
        copied = std::max(0, std::min(bytes.size(), maximum));
        if (copied > 0)
            std::memcpy(destination, bytes.constData(), size_t(copied));
        whole = copied == bytes.size();
        if (!whole) {
            data->setBytes(bytes.mid(copied));
            data->setKind(Signal_Data::Kind_byteArray);
        }
    } else if (data) {
        const int size = signal ? int(signal->valueByteSize()) : 0;
        if (maximum >= size) {
            const quint64 raw = qToLittleEndian(data->value());
            std::memcpy(destination, &raw, size_t(std::min(size, int(sizeof(raw)))));
            copied = size;
            whole = true;
        }
    }
    if (complete)
        *complete = whole;
    return copied;
}

int Signal_PortIn::takeValues(char* destination, int maximum, bool dropPartial)
{
    if (!newValue)
        return 0;
    if (!buffer) {
        bool complete = false;
        const int copied = readValueIntoBuffer(&value, destination, maximum, &complete);
        newValue = !complete;
        return copied;
    }
    int total = 0;
    if (bufferMetaData) {
        while (!isBufferEmpty()) {
            Signal_Data* held = nullptr;
            if (buffer->next(&held, int(sizeof(held))) != 0 || !held)
                break;
            // An empty array is taken even when no room is left: it asks
            // for none, and left waiting it would hold up the records behind
            // it for good (its length, 0, is all a reader is told to take).
            if (maximum < 1 && (held->isScalar() || !held->bytes().isEmpty()))
                break;
            bool complete = false;
            const int copied = readValueIntoBuffer(held, destination, maximum, &complete);
            if (!complete) {
                if (!dropPartial) {
                    total += copied;
                    break;
                }
                const int left = held->isScalar() ? (signal ? int(signal->valueByteSize()) : 0)
                                                  : held->bytes().size();
                reportDrop(left);
            }
            buffer->read(&held, int(sizeof(held)), 0);
            delete held;
            destination += copied;
            maximum -= copied;
            total += copied;
        }
    } else if (maximum > 0) {
        // The buffer gives whole values only.
        int wanted = std::min(maximum, buffer->getCount());
        wanted -= wanted % std::max(elementSize, 1);
        total = wanted - buffer->read(destination, wanted, 0);
    }
    newValue = !isBufferEmpty();
    return total;
}

// --- Buffer management ---------------------------------------------------------------

void Signal_PortIn::updateBufferDepth()
{
    if (signal && (owner->updateRule == Signal_PortOwner::UpdateRule_onRequest
                   || owner->updateRule == Signal_PortOwner::UpdateRule_noAutoUpdate))
        setBuffer(owner->inputPortBufferDepth(), int(signal->valueByteSize()));
    else
        setBuffer(0, 0);
}

void Signal_PortIn::setBuffer(int depth, int valueSize)
{
    newValue = false;
    if (buffer) {
        clearBuffer();
        buffer.reset();
    }
    elementSize = bufferMetaData ? int(sizeof(Signal_Data*)) : valueSize;
    // A depth of 0 or 1 keeps only the latest value; an element of no bytes
    // (a signal without a value) cannot be buffered either.
    if (depth > 1 && elementSize > 0)
        buffer = std::make_unique<Fifo>(elementSize * depth, elementSize);
}

void Signal_PortIn::setBufferMetaData(bool on)
{
    if (on == bufferMetaData)
        return;
    // The waiting elements are read the way they were written, so they go
    // before the flag changes their meaning.
    clearBuffer();
    buffer.reset();
    bufferMetaData = on;
    updateBufferDepth();
}

void Signal_PortIn::clearBuffer()
{
    if (!buffer)
        return;
    if (bufferMetaData) {
        Signal_Data* held = nullptr;
        while (buffer->read(&held, int(sizeof(held)), 0) == 0) {
            delete held;
            held = nullptr;
        }
    }
    buffer->empty();
}

// --- Auto-get and protocol ports ---------------------------------------------------

bool Signal_PortIn::hasAutoGet()
{
    return signal && signal->hasAutoGet();
}

bool Signal_PortIn::isAutoGetEnabled()
{
    return signal && signal->isAutoGetEnabled();
}

bool Signal_PortIn::setAutoGetEnabled(bool enabled)
{
    return signal && signal->setAutoGetEnabled(enabled);
}

bool Signal_PortIn::sendGetRequest()
{
    return signal && signal->sendGetRequest();
}

void Signal_PortIn::setProtocolPort(Plugin_Protocol_PortIn* port)
{
    if (port == protocolPort)
        return;
    releaseProtocolPort();
    protocolPort = port;
}

void Signal_PortIn::releaseProtocolPort()
{
    Plugin_Protocol_PortIn* old = protocolPort;
    protocolPort = nullptr;
    if (old && protocolPortRelease)
        protocolPortRelease(old);
}
