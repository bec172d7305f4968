/*
 * Moves messages between one link client and a pair of signals. Outgoing data starts at once if
 * nothing waits and the client takes it; otherwise it is queued with a deadline, and
 * processSendQueue() starts or drops it on a later tick. Incoming messages are fetched by
 * deliverMessage(), converted by writeDelivered() according to message id and type code, and then
 * released. The client and its two buffers are lent to the link, so registration has to end before
 * they go away. A change of port or core registers the client anew.
 */
#include "PProtocol_Bb_Target.h"

#include "BbLink.h"
#include "DataItem.h"
#include "KavrioProperty.h"
#include "PProtocol_Bb_Core.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"

#include <QIntValidator>
#include <QtDebug>

#include <cstring>

namespace {

KavrioProperty* makeProperty(const char* name, KavrioProperty::InputType input, const QString& initial,
                             const char* doc)
{
    auto* property = new KavrioProperty(QString::fromLatin1(name), input, true, initial, false, true);
    property->setSupportedVersion(Version(2, 17, 0), Version(-1, 0, 0));
    property->setDoc(QString::fromLatin1(doc));
    return property;
}

// A port number from the property text: beyond 255 it is 255 (off), never
// wrapped onto another port; what is no number is 0 (off as well).
std::uint8_t portFrom(const QVariant& value)
{
    bool isNumber = false;
    const qulonglong number = value.toULongLong(&isNumber);
    if (!isNumber)
        return 0;
    // For 300 the result is 255, where a plain cast would give port 44.
    return number > 255 ? 255 : std::uint8_t(number);
}

// Bytes as text for the log: Latin-1 up to the first zero byte.
QString latin1Text(const QByteArray& bytes)
{
    // The length is bounded by the array size, so data without a zero byte is taken whole. The
    // bytes 41 42 00 43 give "AB".
    return QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

quint64 readLe(const std::uint8_t* bytes, int width)
{
    // The bytes 34 12 with width 2 give 0x1234. Each byte is widened before the shift, since a
    // narrower type could not hold shifts of 32 and more. The width must not exceed 8.
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value |= quint64(bytes[i]) << (8 * i);
    return value;
}

qint64 signExtend(quint64 value, int width)
{
    // The value's sign bit is moved up to bit 63, and the arithmetic shift back copies it
    // downwards: 0xFE with width 1 is shifted by 56 both ways and becomes -2. The width must be 1
    // to 8, because 0 would shift by 64, which is undefined.
    const int shift = 64 - 8 * width;
    return qint64(value << shift) >> shift;
}

} // namespace

PProtocol_Bb_Target::PProtocol_Bb_Target()
    : AbstractTreeItemQObject(QStringLiteral("target"), QStringLiteral("target"), true)
{
    auto* local = makeProperty("local-port", KavrioProperty::InputType_lineEdit, QString(),
                               "Client local port. Setting the port to 255 will disable the client.");
    local->setValidator(new QIntValidator(1, 255));
    appendProperty(local);
    auto* remote = makeProperty("remote-port", KavrioProperty::InputType_lineEdit, QString(),
                                "Client remote port. Setting the port to 255 will disable the client.");
    remote->setValidator(new QIntValidator(1, 255));
    appendProperty(remote);
    appendProperty(makeProperty("signal-in", KavrioProperty::InputType_lineEdit, QString(),
                                "Path of the signal that will be encoded in outgioing BB frames"));
    appendProperty(makeProperty("signal-out", KavrioProperty::InputType_lineEdit, QString(),
                                "Path of the signal set when decoding incomming BB protocol frames"));
    appendProperty(makeProperty(
        "forward", KavrioProperty::InputType_checkBox, QStringLiteral("false"),
        "If set to true, the message ID will be set to the ID contained in the signal data itself.If set to false, the "
        "message ID will be set to SYNCPROTOCOL_MESSAGE_ID_RAWDATA (SyncProtocol_MessageRawData), and the message type "
        "set according to the signal data type for single values, else the message ID will be set to "
        "SYNCPROTOCOL_MESSAGE_ID_RAWBUFFER (SyncProtocol_MessageRawBuffer) for byte stream."));
    appendProperty(makeProperty(
        "send-parent-value", KavrioProperty::InputType_checkBox, QStringLiteral("false"),
        "Specifies if the value of the parent signal should be send instead of the value of this signal.<br/>This can "
        "be used for example to send the register value instead of the bitfield value.<ul><li>false: send this signal "
        "value</li><li>true: send the parent signal value</li></ul>"));
    sendParentValue = false;
    forward = false;
    registered = false;
    // Both ports start at the value that switches the client off, so a target without configured
    // ports takes no part in the link.
    localPort = 255;
    remotePort = 255;
}

PProtocol_Bb_Target::~PProtocol_Bb_Target()
{
    // The link works on the client inside this object, so the client has to be unregistered before
    // its memory goes.
    if (registered)
        BbLink_unregisterClient(&client);
    registered = false;
    deleteTreeItemChilds();
    disconnectRecursive();
}

// --- Tree item -----------------------------------------------------------------------------

QVariant PProtocol_Bb_Target::setKavrioProperty(QString name, QVariant value)
{
    // This is more than a shortcut: setting a port to the value it already has must not reach
    // updateClient(), which would fail a message under way.
    if (getKavrioProperty(name) == value)
        return value;
    bool rewire = false;
    if (name == QLatin1String("local-port")) {
        localPort = portFrom(value);
        updateClient();
    } else if (name == QLatin1String("remote-port")) {
        remotePort = portFrom(value);
        updateClient();
    } else if (name == QLatin1String("signal-in")) {
        signalInPath = value.toString();
        rewire = true;
    } else if (name == QLatin1String("signal-out")) {
        signalOutPath = value.toString();
        rewire = true;
    } else if (name == QLatin1String("forward")) {
        // Read anew for each byte array in sendBytes(), so a change takes effect without rewiring.
        forward = value.toBool();
    } else if (name == QLatin1String("send-parent-value")) {
        // The flag is used when a port's handler is created, so a change needs the connections
        // rebuilt before it has an effect.
        sendParentValue = value.toBool();
        rewire = true;
    }
    if (rewire && core && !isImporting())
        core->refreshConnections();
    raiseDataChanged();
    // The caller gets the value as stored: a port of 300 comes back as 255.
    return getKavrioProperty(name);
}

QVariant PProtocol_Bb_Target::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("local-port"))
        return int(localPort);
    if (name == QLatin1String("remote-port"))
        return int(remotePort);
    if (name == QLatin1String("signal-in"))
        return signalInPath;
    if (name == QLatin1String("signal-out"))
        return signalOutPath;
    if (name == QLatin1String("forward"))
        return forward;
    if (name == QLatin1String("send-parent-value"))
        return sendParentValue;
    return QVariant();
}

AbstractTreeItem* PProtocol_Bb_Target::createInstance()
{
    return new PProtocol_Bb_Target();
}

QString PProtocol_Bb_Target::getTreeItemUniqueId() const
{
    return QString();
}

QString PProtocol_Bb_Target::getCaptionText() const
{
    return QStringLiteral("Signals '%1/%2': from local port '%3' to remote port '%4' %5")
        .arg(signalInPath, signalOutPath)
        .arg(localPort)
        .arg(remotePort)
        .arg(registered ? QStringLiteral("added") : QStringLiteral("configuring"));
}

QString PProtocol_Bb_Target::getObjectGroup()
{
    return QStringLiteral("Target");
}

QString PProtocol_Bb_Target::getDocPath() const
{
    return QString();
}

void PProtocol_Bb_Target::connectToAll()
{
    if (!core)
        return;
    // Either signal may be null here; the core takes that as nothing to bind.
    core->connectEncoderInput(inputSignal);
    core->connectDecoderOutput(outputSignal);
}

void PProtocol_Bb_Target::disconnectFromAll()
{
    // Emitted first because the last step below cuts the connections of this object's signals,
    // this one included.
    emit stopEditProperty(this);
    // A null signal would stand for every port of the core: only bound
    // signals are handed over.
    if (core && inputSignal)
        core->disconnectEncoderInput(inputSignal);
    if (core && outputSignal)
        core->disconnectDecoderOutput(outputSignal);
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

void PProtocol_Bb_Target::updateClient()
{
    // The ports are handed over only at registration, so a new port means leaving the link and
    // joining it again.
    if (registered) {
        // A message under way fails with its client. Unlike a message the
        // link gives up by itself (time-out, refusal), this one is lost
        // through a change of ours, and is reported as any other value that
        // will not be sent.
        const bool underWay = client.sendWaiting;
        // The waiting flag has to be read before this call, since a message that fails clears it;
        // the failed flag then tells that the message was lost here.
        BbLink_unregisterClient(&client);
        if (underWay && client.sendFailed) {
            // The id is in header bytes 0 and 1, the total length in bytes 4 to 7. A value message
            // has a total of 17, which less the 8-byte header leaves 9 data bytes.
            const auto id = std::uint16_t(readLe(client.sendHeader, 2));
            // Bounded by the send buffer the data lies in, whatever the header says.
            const int length =
                qBound(0, int(readLe(client.sendHeader + 4, 4)) - BbLink::headerSize, int(bufferSize));
            warnDropped(id, QByteArray(reinterpret_cast<const char*>(client.sendData), length));
        }
    }
    // Without a core nothing is registered. The result is kept because deliverMessage(), the
    // destructor and the next call of this method act on it.
    registered = core && BbLink_registerClient(core->getLink(), &client, localPort, remotePort, receiveBuffer, bufferSize);
    if (core)
        core->wakeProcess();
}

void PProtocol_Bb_Target::setCore(PProtocol_Bb_Core* newCore)
{
    if (core == newCore)
        return;
    // The new core can be stored first: unregistering takes only the client, which knows its own
    // link. The client thus leaves the old link before it joins the new one, and a null core just
    // takes it off.
    core = newCore;
    updateClient();
}

// --- Sending -------------------------------------------------------------------------------

void PProtocol_Bb_Target::sendValue(quint64 value, int width, int typeCode)
{
    // Bytes 0 to 7 hold the value, lowest byte first and padded with zeros, and byte 8 holds the
    // type code. The value 0x1234 with width 2 and code 2 becomes 34 12 00 00 00 00 00 00 02.
    std::uint8_t bytes[valueMessageSize] = {};
    // The limit of 8 protects the type code byte and keeps the shift below 64.
    for (int i = 0; i < width && i < 8; ++i)
        bytes[i] = std::uint8_t(value >> (8 * i));
    bytes[8] = std::uint8_t(typeCode);
    sendMessage(valueMessageId, reinterpret_cast<const char*>(bytes), valueMessageSize);
}

void PProtocol_Bb_Target::sendBytes(const QByteArray& bytes)
{
    // Checked before the id is split off, so in forward mode the two id bytes count towards the
    // limit as well.
    if (bytes.size() > int(bufferSize)) {
        qCritical().noquote() << QStringLiteral("PProtocol_Bb TX buffer to small to send data. Send aborted");
        return;
    }
    if (!forward) {
        sendMessage(bufferMessageId, bytes.constData(), bytes.size());
        return;
    }
    if (bytes.size() < 2) {
        qWarning().noquote() << QStringLiteral("PProtocol_Bb: Data of %1 bytes hold no message ID to forward. Send aborted")
                                    .arg(bytes.size());
        return;
    }
    // The id comes first, low byte first: 01 20 05 is sent as id 0x2001 with the single data byte
    // 05, and two bytes alone give a message without data. The quint8 casts keep a byte such as
    // 0xFF from spreading its sign over the other half.
    const std::uint16_t id = std::uint16_t(quint8(bytes.at(0)) | quint8(bytes.at(1)) << 8);
    sendMessage(id, bytes.constData() + 2, bytes.size() - 2);
}

void PProtocol_Bb_Target::sendMessage(std::uint16_t id, const char* data, int length)
{
    // A target without a core has neither a link to send on nor a clock for a deadline, so the
    // message is discarded.
    if (!core)
        return;
    // Values that wait go out first: a new one joins the queue behind them.
    if (!sendQueue.empty()) {
        // The queue needs a copy of its own: the data pointer may lead to the local array of
        // sendValue(), which is gone when that call returns.
        enqueue(id, QByteArray(data, length));
    } else {
        switch (startSend(id, data, length)) {
        case SendStart::started:
            break;
        // Taken as a client that cannot accept the message yet, so the message waits for a later
        // tick. A refusal, in contrast, is final and is logged.
        case SendStart::notPrepared:
            enqueue(id, QByteArray(data, length));
            break;
        case SendStart::refused:
            warnDropped(id, QByteArray(data, length));
            break;
        }
    }
    core->wakeProcess();
}

PProtocol_Bb_Target::SendStart PProtocol_Bb_Target::startSend(std::uint16_t id, const char* data, int length)
{
    if (length < 0 || length > int(bufferSize))
        return SendStart::notPrepared;
    // The client has to accept the message before the buffer is written. The buffer may still hold
    // the data of a message under way, which must stay unchanged until that one is done.
    if (!BbLink_prepareSend(&client, id, sendBuffer, std::uint32_t(length)))
        return SendStart::notPrepared;
    // An empty message skips the copy, as memcpy() requires valid pointers even for zero bytes.
    if (length > 0)
        std::memcpy(sendBuffer, data, size_t(length));
    return BbLink_send(&client) ? SendStart::started : SendStart::refused;
}

void PProtocol_Bb_Target::enqueue(std::uint16_t id, const QByteArray& data)
{
    // The deadline comes from the link's clock at the time of queuing. Entries join at the end and
    // so leave in order of arrival. The core must be set, which sendMessage() has checked.
    sendQueue.push_back({BbLink_deadline(core->getLink()), id, data});
    qInfo().noquote() << QStringLiteral("[1]PProtocol_Bb: Buffering");
}

void PProtocol_Bb_Target::warnDropped(std::uint16_t id, const QByteArray& data)
{
    // At most five bytes are shown, and fewer if a zero byte comes earlier: "Hello world" is
    // logged as "Hello...". The text is the last argument filled in, so a "%1" inside the data is
    // not taken for a placeholder.
    const QString text = latin1Text(data.left(5));
    if (data.size() > 5)
        qWarning().noquote() << QStringLiteral("PProtocol_Bb: Data with message ID %1 and length %2 dropped: %3...")
                                    .arg(id)
                                    .arg(data.size())
                                    .arg(text);
    else
        qWarning().noquote() << QStringLiteral("PProtocol_Bb: Data with message ID %1 and length %2 dropped: %3")
                                    .arg(id)
                                    .arg(data.size())
                                    .arg(text);
}

void PProtocol_Bb_Target::processSendQueue()
{
    if (!core)
        return;
    const std::int64_t now = BbLink_now(core->getLink());
    // Expired entries go even while the client is busy. The comparison is strict: an entry with
    // deadline 5000 can still start at 5000 and is dropped at 5001. The loop looks only at the
    // front and stops at the first entry that is still in time.
    while (!sendQueue.empty() && sendQueue.front().deadline < now) {
        warnDropped(sendQueue.front().id, sendQueue.front().data);
        sendQueue.pop_front();
    }
    // Entries the client cannot take are dropped in turn until one starts.
    while (!client.sendWaiting && !sendQueue.empty()) {
        // This refers to the element in the queue, so it must not be used after the pop at the end
        // of the loop.
        const QueueEntry& entry = sendQueue.front();
        switch (startSend(entry.id, entry.data.constData(), entry.data.size())) {
        // The data now lies in the send buffer, so the entry can go. The client has a message
        // waiting, which ends the loop.
        case SendStart::started:
            break;
        // Not queued again, unlike in sendMessage(): the client holds no unfinished message at
        // this point, so there is none to wait for.
        case SendStart::notPrepared:
            qWarning().noquote() << QStringLiteral("PProtocol_Bb: Data dropped (timeout): %1").arg(latin1Text(entry.data));
            break;
        case SendStart::refused:
            warnDropped(entry.id, entry.data);
            break;
        }
        sendQueue.pop_front();
    }
}

// --- Receiving -----------------------------------------------------------------------------

void PProtocol_Bb_Target::deliverMessage()
{
    // Without an output signal the message is not fetched and stays with the client until one is
    // bound.
    if (!registered || !outputSignal || !core)
        return;
    std::uint16_t id = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    if (!BbLink_getMessage(&client, &id, &data, &length))
        return;
    // The data still belongs to the client, so it is written out before the release makes room for
    // the next message. The release follows even when nothing could be written; otherwise an
    // unusable message would block the ones after it.
    writeDelivered(id, data, length);
    BbLink_releaseMessage(&client);
}

void PProtocol_Bb_Target::writeDelivered(std::uint16_t id, const std::uint8_t* data, std::uint32_t length)
{
    Signal_PortOut* port = core->getDecoderOutputPort(outputSignal);
    if (!port)
        return;
    // The data goes out unchanged and without its id, whatever the forward setting is.
    if (id == bufferMessageId) {
        port->setValue(QByteArray(reinterpret_cast<const char*>(data), int(length)));
        return;
    }
    if (id != valueMessageId) {
        // The id is put in front of the data, low byte first, in the layout that sendBytes()
        // expects when forwarding: id 0x2001 with data 05 becomes 01 20 05.
        QByteArray bytes;
        bytes.reserve(int(length) + 2);
        bytes.append(char(id & 0xFF)).append(char(id >> 8));
        bytes.append(reinterpret_cast<const char*>(data), int(length));
        port->setValue(bytes);
        return;
    }
    // A value message shorter than its 9 bytes holds no value: dropped.
    if (length < std::uint32_t(valueMessageSize))
        return;
    Signal_Data value;
    // The type code selects how many of the eight value bytes are read and whether they are
    // signed; the others are ignored.
    switch (data[8]) {
    case 0:
        port->toSignalData(readLe(data, 1), value);
        break;
    case 2:
        port->toSignalData(readLe(data, 2), value);
        break;
    case 4:
        port->toSignalData(readLe(data, 4), value);
        break;
    // The byte FE gives -2 here, while code 0 makes it 254.
    case 1:
        port->toSignalData(signExtend(readLe(data, 1), 1), value);
        break;
    case 3:
        port->toSignalData(signExtend(readLe(data, 2), 2), value);
        break;
    case 5:
        port->toSignalData(signExtend(readLe(data, 4), 4), value);
        break;
    // Bits, bitfields and registers travel at full width, so they are read like an unsigned 64-bit
    // value.
    case 6:
    case 10:
    case 11:
    case 12:
        port->toSignalData(readLe(data, 8), value);
        break;
    // All 64 bits are present, so the cast is enough and no sign has to be extended.
    case 7:
        port->toSignalData(qint64(readLe(data, 8)), value);
        break;
    // The reverse of the float path in PProtocol_Bb_PortIn: 00 00 80 3F gives 0x3F800000, which is
    // 1.0.
    case 8: {
        const quint32 bits = quint32(readLe(data, 4));
        float number;
        std::memcpy(&number, &bits, sizeof number);
        port->toSignalData(number, value);
        break;
    }
    // Passed on as a byte array of one byte, so it leaves without reaching the common write below.
    // The port handlers here do not produce this code.
    case 9:
        port->setValue(QByteArray(reinterpret_cast<const char*>(data), 1));
        return;
    // An unknown code leaves the output signal as it is.
    default:
        return;
    }
    port->setValue(value);
}
