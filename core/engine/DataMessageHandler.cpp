#include "DataMessageHandler.h"

#include "DataItem.h"
#include "DataItemPool.h"
#include "DataMessage.h"
#include "DataMessage_Field.h"
#include "Plugin_Com_Port.h"
#include "QvLog_Interface.h"
#include "Signal_Data.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QDomElement>
#include <QElapsedTimer>
#include <QTimer>
#include <QVarLengthArray>
#include <QtDebug>

#include <algorithm>
#include <limits>

namespace {

void logLine(QvLog_Interface::Type type, const QString& text)
{
    if (qvLog)
        qvLog->log(type, text);
}

DataMessageHandler::Clock clockInUse = nullptr;

} // namespace

DataMessageHandler::DataMessageHandler()
    : DataHandler(QStringLiteral("messages"), QStringLiteral("dataMessageHandler"), true)
    , timer(new QTimer(this))
{
    setTreeItemScopeRoot(true);
    childTemplates.append(new DataMessage());
    registerChilds(childTemplates);
    readBuffer.resize(readBufferSize);

    // Precise: a coarse timer may fire early or late by a twentieth of its
    // interval, which would miss or delay the tick a message is due on.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &DataMessageHandler::onTimer);
    updateSendTimer();
}

DataMessageHandler::~DataMessageHandler()
{
    deleteTreeItemChilds();
    disconnectRecursive();
    timer->stop();
    dataItemPool = nullptr;
    qDeleteAll(childTemplates);
    txMessages.clear();
}

qint64 DataMessageHandler::monotonicNow()
{
    if (clockInUse)
        return clockInUse();
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

void DataMessageHandler::setClock(Clock clock)
{
    clockInUse = clock;
}

// --- Tree item -----------------------------------------------------------------

AbstractTreeItem* DataMessageHandler::createTreeItem(QDomNode node)
{
    const QDomElement element = node.toElement();
    if (element.isNull())
        return nullptr;
    const QString tag = element.tagName();
    if (tag == QLatin1String("message"))
        return new DataMessage();
    if (tag == QLatin1String("field"))
        return new DataMessage_Field();
    qCritical().noquote() << QStringLiteral("Data message item '%1' unknown.").arg(tag);
    return nullptr;
}

AbstractTreeItem* DataMessageHandler::createInstance()
{
    return new DataMessageHandler();
}

void DataMessageHandler::configureTreeItem(AbstractTreeItem* child)
{
    if (!child)
        return;
    if (child->getObjectType() == QLatin1String("message")) {
        auto* message = dynamic_cast<DataMessage*>(child);
        if (!message)
            return;
        disconnect(message, &AbstractTreeItemQObject::startEditProperty, this,
                   &AbstractTreeItemQObject::startEditProperty);
        disconnect(message, &AbstractTreeItemQObject::stopEditProperty, this,
                   &AbstractTreeItemQObject::stopEditProperty);
        connect(message, &AbstractTreeItemQObject::startEditProperty, this,
                &AbstractTreeItemQObject::startEditProperty);
        connect(message, &AbstractTreeItemQObject::stopEditProperty, this, &AbstractTreeItemQObject::stopEditProperty);
        if (message->getDirection() == 0)
            addToTxList(message);
    } else if (child->getObjectType() == QLatin1String("field")) {
        auto* field = dynamic_cast<DataMessage_Field*>(child);
        if (!field)
            return;
        disconnect(field, &DataMessage_Field::map, this, &DataMessageHandler::onMap);
        disconnect(field, &AbstractTreeItemQObject::startEditProperty, this,
                   &AbstractTreeItemQObject::startEditProperty);
        disconnect(field, &AbstractTreeItemQObject::stopEditProperty, this,
                   &AbstractTreeItemQObject::stopEditProperty);
        connect(field, &DataMessage_Field::map, this, &DataMessageHandler::onMap);
        connect(field, &AbstractTreeItemQObject::startEditProperty, this, &AbstractTreeItemQObject::startEditProperty);
        connect(field, &AbstractTreeItemQObject::stopEditProperty, this, &AbstractTreeItemQObject::stopEditProperty);
    }
}

void DataMessageHandler::unconfigureTreeItem(AbstractTreeItem* child)
{
    if (child && child->getObjectType() == QLatin1String("message"))
        if (auto* message = dynamic_cast<DataMessage*>(child))
            removeFromTxList(message);
}

bool DataMessageHandler::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    auto* message = dynamic_cast<DataMessage*>(child);
    if (!message)
        return false;
    if (!DataHandler::insertTreeItemChild(index, child))
        return false;
    messages.insert(qBound(0, index, messages.size()), message);
    return true;
}

void DataMessageHandler::removeOneTreeItemChild(AbstractTreeItem* child)
{
    DataHandler::removeOneTreeItemChild(child);
    messages.removeOne(dynamic_cast<DataMessage*>(child));
}

QString DataMessageHandler::getIconPath() const
{
    return QStringLiteral(":/%1").arg(QStringLiteral("dataMessageHandler"));
}

// The help pages live in the core's resources under the same folder.
QString DataMessageHandler::getDocPath() const
{
    return QStringLiteral(":/dataMessageHandler");
}

QString DataMessageHandler::getObjectGroup()
{
    return QStringLiteral("Message hanlder");
}

QString DataMessageHandler::getChildPropertyDoc(const Version& version)
{
    DataMessage message;
    return message.getPropertyDoc(version, QStringLiteral("Message object"));
}

// --- Data handler ------------------------------------------------------------------

void DataMessageHandler::setPort(Plugin_Com_Port* newPort)
{
    // The port used so far must not reach a handler that has let it go.
    if (port && port != newPort)
        disconnect(port, &Plugin_Com_Port::readyRead, this, nullptr);
    port = newPort;
    if (newPort) {
        if (newPort->isIdBased())
            connect(newPort, &Plugin_Com_Port::readyRead, this, &DataMessageHandler::onReadyReadWithId,
                    Qt::UniqueConnection);
        else
            connect(newPort, &Plugin_Com_Port::readyRead, this, &DataMessageHandler::onReadyRead,
                    Qt::UniqueConnection);
    }
    updateSendTimer();
}

void DataMessageHandler::stop()
{
    started = false;
    updateSendTimer();
}

void DataMessageHandler::start()
{
    started = true;
    updateSendTimer();
}

bool DataMessageHandler::isSending() const
{
    return timer->isActive();
}

void DataMessageHandler::updateSendTimer()
{
    qint64 earliest = std::numeric_limits<qint64>::max();
    if (started && port)
        for (const DataMessage* message : txMessages)
            if (message->getInterval() > 0)
                earliest = std::min(earliest, message->getNextSendTime());
    if (earliest == std::numeric_limits<qint64>::max()) {
        timer->stop();
        return;
    }
    // A message goes out on the first tick after its due time. A timer
    // started now fires up to a millisecond past the time it was started
    // for, which would often be a tick 2 ms late and start the schedule
    // again. So the handler sleeps until shortly before the due time and
    // then ticks every millisecond, keeping the tick's phase, until nothing
    // is due soon.
    const qint64 wait = earliest + 1 - monotonicNow();
    if (wait <= tickLead) {
        if (!timer->isActive() || timer->isSingleShot()) {
            timer->setSingleShot(false);
            timer->start(1);
        }
        return;
    }
    timer->setSingleShot(true);
    timer->start(int(std::min<qint64>(wait - tickLead, std::numeric_limits<int>::max())));
}

void DataMessageHandler::mapSignal(DataItem* signal)
{
    if (!signal)
        return;
    QList<DataMessage_Field*> found;
    findFieldsBySignalName(signal->getTreeItemScopePath(), found);
    for (DataMessage_Field* field : found) {
        if (field->getDirection() == 0)
            field->connectInput(signal);
        else
            field->connectOutput(signal);
        logLine(QvLog_Interface::Type_info, QStringLiteral("Mapped message field %2").arg(field->getName()));
    }
}

void DataMessageHandler::onMap(DataMessage_Field* field)
{
    if (!field)
        return;
    logLine(QvLog_Interface::Type_debug,
            QStringLiteral("DataMessageHandler::onMap(DataMessage_Field * %1): Slot").arg(field->getName()));
    DataItem* signal = nullptr;
    if (!field->getName().isEmpty() && dataItemPool)
        signal = dataItemPool->findTreeItemByShortId(field->getName());
    // Without a signal both calls only disconnect.
    if (field->getDirection() == 1)
        field->connectOutput(signal);
    else
        field->connectInput(signal);
}

// --- Messages --------------------------------------------------------------------------

void DataMessageHandler::addToTxList(DataMessage* message)
{
    if (!message)
        return;
    message->setNextSendTime(monotonicNow());
    if (message->getDirection() != 0)
        return;
    // Listed once only: a second entry would outlive the message's leaving
    // the list (one leave takes one entry off) and keep a deleted message.
    if (!txMessages.contains(message)) {
        logLine(QvLog_Interface::Type_debug,
                QStringLiteral("DataMessageHandler::addToTxList(): _txMessages.append(%1)").arg(message->getId()));
        txMessages.append(message);
    }
    // Entering again makes the message due now, even if it was listed.
    updateSendTimer();
}

void DataMessageHandler::removeFromTxList(DataMessage* message)
{
    if (!message)
        return;
    logLine(QvLog_Interface::Type_debug,
            QStringLiteral("DataMessageHandler::removeFromTxList(%1)").arg(message->getId()));
    const int index = txMessages.indexOf(message);
    if (index < 0)
        return;
    logLine(QvLog_Interface::Type_debug,
            QStringLiteral("DataMessageHandler::removeFromTxList(): _txMessages.erase(id=%1)").arg(message->getId()));
    txMessages.removeAt(index);
    updateSendTimer();
}

void DataMessageHandler::findFieldsBySignalName(QString name, QList<DataMessage_Field*>& out) const
{
    for (DataMessage* message : messages)
        message->findFieldsBySignalName(name, out);
}

DataMessage* DataMessageHandler::findRxMessageById(unsigned int id) const
{
    for (DataMessage* message : messages)
        if (message->getDirection() == 1 && message->getId() == id)
            return message;
    return nullptr;
}

DataMessage* DataMessageHandler::firstRxMessage() const
{
    for (DataMessage* message : messages)
        if (message->getDirection() == 1)
            return message;
    return nullptr;
}

DataMessage* DataMessageHandler::getMessageAt(int index) const
{
    return index >= 0 && index < messages.size() ? messages.at(index) : nullptr;
}

// --- Receiving ---------------------------------------------------------------------------

// Hot path: per frame one time stamp, and no reference count or allocation
// for the message and its field list; per field one record, written as it
// is (no copy).
void DataMessageHandler::unpackMessage(const char* data, int length, DataMessage* message)
{
    if (!message || length < 0)
        return;

    if (message->isStream()) {
        for (DataMessage_Field* field : message->fieldList()) {
            Signal_PortOut* out = field->getOutputPort();
            if (!out->getSignal())
                continue;
            Signal_Data record;
            record.setKind(Signal_Data::Kind_byteArray);
            record.setBytes(QByteArray(data, length));
            out->setValue(record);
            return;
        }
        return;
    }

    // Consumers run inside each write and may change the tree. The loop
    // walks the fields the message had when the frame came, and ends when
    // the message went or one of those fields left it: the guard tells the
    // first, the list's revision tells without a search whether the list
    // changed at all.
    const LifeGuard guard(message->lifeAnchor());
    const quint64 revision = message->fieldListRevision();
    const QList<DataMessage_Field*>& liveFields = message->fieldList();
    const QVarLengthArray<DataMessage_Field*, 64> fields(liveFields.constBegin(), liveFields.constEnd());

    // One time stamp for all fields, which saves reading the clock per field.
    const qint32 stamp = Signal_Data::currentTime();
    for (int index = 0; index < fields.size(); ++index) {
        DataMessage_Field* field = fields[index];
        if (index > 0 &&
            (!guard.alive() || (message->fieldListRevision() != revision && !liveFields.contains(field))))
            return;
        Signal_PortOut* out = field->getOutputPort();
        DataItem* signal = out->getSignal();
        if (!signal)
            continue;
        const unsigned int width = signal->dataSize;
        if (width > 64) {
            // A value this wide cannot be held in a record.
            logLine(QvLog_Interface::Type_error,
                    QStringLiteral("Bitfield length exceed boudaries for ") + signal->getTreeItemScopePath());
            continue;
        }
        quint64 value = 0;
        if (!DataMessage::unpackBits(data, length, field->getBitPos(), width, &value))
            continue;
        Signal_Data record(stamp);
        record.setKind(Signal_Data::Kind_scalar);
        record.setValue(value);
        out->setValue(record);
    }
}

void DataMessageHandler::onReadyReadWithId()
{
    Plugin_Com_Port* source = port;
    if (!source || reading)
        return;
    QPointer<DataMessageHandler> self(this);
    reading = true;
    char* buffer = readBuffer.data();
    unsigned int id = DataMessage::noId;
    for (;;) {
        // A count of 0 is an empty frame; only a negative count means that
        // no frame waits.
        const int count = source->readRawData(buffer, readBufferSize, &id);
        if (count < 0)
            break;
        unpackMessage(buffer, std::min(count, int(readBufferSize)), findRxMessageById(id));
        if (!self || port != source)
            break;
    }
    if (self)
        reading = false;
}

void DataMessageHandler::onReadyRead()
{
    Plugin_Com_Port* source = port;
    if (!source || reading)
        return;
    QPointer<DataMessageHandler> self(this);
    reading = true;
    char* buffer = readBuffer.data();
    for (;;) {
        // A byte port has nothing more to give at 0 or less.
        const int count = source->readRawData(buffer, readBufferSize);
        if (count <= 0)
            break;
        unpackMessage(buffer, std::min(count, int(readBufferSize)), firstRxMessage());
        if (!self || port != source)
            break;
    }
    if (self)
        reading = false;
}

// --- Sending ---------------------------------------------------------------------------------

void DataMessageHandler::onTimer()
{
    if (port)
        sendDueMessages(monotonicNow());
    updateSendTimer();
}

void DataMessageHandler::sendDueMessages(qint64 now)
{
    // Index walk over the live list: a write may let a port re-enter the
    // handler, and no entry is used after it left the list.
    for (int i = 0; i < txMessages.size(); ++i) {
        if (!port)
            return;
        DataMessage* message = txMessages.at(i);
        const int interval = message->getInterval();
        if (interval <= 0 || now <= message->getNextSendTime())
            continue;

        qint64 next = message->getNextSendTime() + interval;
        // A tick 2 ms or more late starts the schedule again from now.
        if (next < now + interval - 1)
            next = now + interval;
        message->setNextSendTime(next);

        if (message->isSendOnNewData()) {
            bool newData = false;
            for (DataMessage_Field* field : message->fieldList()) {
                const Signal_PortIn* in = field->getInputPort();
                if (in->getSignal() && in->newValue) {
                    newData = true;
                    break;
                }
            }
            if (!newData)
                continue;
        }

        const QByteArray& frame = packMessage(message);
        if (!port->opened())
            continue;
        if (port->isIdBased())
            port->writeRawData(frame.constData(), frame.size(), message->getId());
        else
            port->writeRawData(frame.constData(), frame.size());
    }
}

const QByteArray& DataMessageHandler::packMessage(DataMessage* message)
{
    if (message->isStream()) {
        payload.resize(0);
        for (DataMessage_Field* field : message->fieldList()) {
            Signal_PortIn* in = field->getInputPort();
            DataItem* signal = in->getSignal();
            if (!signal)
                continue;
            int count = 0;
            if (port && port->streamMode) {
                count = in->getBufferLength();
                if (port->maxWriteSize >= 0)
                    count = std::min(count, int(port->maxWriteSize));
            } else {
                count = int(signal->valueByteSize());
            }
            payload.resize(std::max(count, 0));
            // Only what was taken goes out: a port without a new value
            // sends no stale or made-up bytes.
            const int taken = in->takeValues(payload.data(), payload.size(), true);
            payload.resize(std::max(taken, 0));
            break;
        }
        return payload;
    }

    // A length from a file is bounded by the largest frame a handler reads:
    // a huge one would allocate and send gigabytes on every interval.
    const int length = std::clamp(message->getLength(), 0, int(readBufferSize));
    payload.fill('\0', length);
    char* frame = payload.data();
    for (DataMessage_Field* field : message->fieldList()) {
        Signal_PortIn* in = field->getInputPort();
        DataItem* signal = in->getSignal();
        if (!signal || !DataMessage::fieldFits(field->getBitPos(), signal->dataSize, length))
            continue;
        in->getValue();
        DataMessage::packBits(frame, length, field->getBitPos(), signal->dataSize, in->value.value());
    }
    return payload;
}
