#include "PGuiItem_MuxDemuxMessage_Field.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "PGuiItem_MuxDemuxMessage.h"
#include "PGuiItem_MuxDemux_Widget.h"
#include "Signal_PortTyped.h"

#include <QIntValidator>
#include <QtDebug>

namespace {

void reportCritical(const QString& text)
{
    qCritical().noquote() << text;
}

// An unbound field holds plain byte ports.
const Signal_FieldPortOwner::IdlePorts idleFieldPorts = {
    [](Signal_PortOwner* owner) -> Signal_PortIn* { return new Signal_PortInChar(owner); },
    [](Signal_PortOwner* owner) -> Signal_PortOut* { return new Signal_PortOutChar(owner); },
};

// A bit position from a file, a script or the editor. Text that is no
// number reads as 0, as the editor would have it; a negative position or one
// beyond 64 bits sets `outside`, and the field then fits no payload.
quint64 toBitPos(const QVariant& value, bool* outside)
{
    *outside = false;
    bool ok = false;
    const qlonglong position = value.toLongLong(&ok);
    if (ok && position >= 0)
        return quint64(position);
    const quint64 unsignedPosition = value.toULongLong(&ok);
    if (ok)
        return unsignedPosition;
    bool isNumber = false;
    value.toString().trimmed().toDouble(&isNumber);
    if (!isNumber)
        return 0;
    *outside = true;
    return PGuiItem_MuxDemuxMessage_Field::outsideBitPos;
}

} // namespace

PGuiItem_MuxDemuxMessage_Field::PGuiItem_MuxDemuxMessage_Field()
    : AbstractTreeItemQObject(QStringLiteral("field"), QStringLiteral("muxDemuxField"), false)
    , Signal_FieldPortOwner(UpdateRule_allOnNewData, "PGuiItem_MuxDemuxMessage_Field", idleFieldPorts)
{
    echoEnabled = false;

    KavrioProperty* property = appendProperty(new KavrioProperty(
        QStringLiteral("name"), KavrioProperty::InputType_signalSelection, true, QString(), false, true));
    property->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_dottedPath));
    property->setDoc(QStringLiteral("Name of the signal used for this field"));

    property = appendProperty(new KavrioProperty(QStringLiteral("bit-pos"), KavrioProperty::InputType_lineEdit, true,
                                                 QString(), false, true));
    property->setValidator(new QIntValidator(0, 2048));
    property->setDoc(QStringLiteral("Bitfield position within the message in bit"));
}

PGuiItem_MuxDemuxMessage_Field::~PGuiItem_MuxDemuxMessage_Field()
{
    deleteTreeItemChilds();
    disconnectRecursive();
    // A field deleted outside the tree leaves no dangling entry behind.
    if (message)
        message->fields.removeAll(this);
    // A port still connected takes itself out of its signal as it goes.
    inputPort.reset();
    outputPort.reset();
}

// --- Tree item ---------------------------------------------------------------

QVariant PGuiItem_MuxDemuxMessage_Field::setKavrioProperty(QString name, QVariant value)
{
    // A position is compared as the number it gives: a variant comparison
    // would take a text for a different value than the one it stands for.
    const bool isBitPos = name == QLatin1String("bit-pos");
    bool outside = false;
    const quint64 newBitPos = isBitPos ? toBitPos(value, &outside) : 0;
    if (isBitPos ? newBitPos == bitPos : getKavrioProperty(name) == value)
        return value;

    if (name == QLatin1String("name")) {
        disconnectPorts();
        signalName = value.toString();
        notifyTreeItemUniqueIdChanged();
        // Bound only once field, message and item belong together; a name
        // set earlier (clone, paste) is bound when they do.
        if (message && message->getItem())
            message->getItem()->connectField(this);
    } else if (isBitPos) {
        bitPos = newBitPos;
        if (outside)
            reportCritical(QStringLiteral("Field '%1': bit position '%2' lies outside every message, the field is "
                                          "not used")
                               .arg(signalName, value.toString()));
    } else if (name == QLatin1String("buffer")) {
        bufferDepth = value.toInt();
        inputPort->updateBufferDepth();
    } else {
        return QVariant();
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_MuxDemuxMessage_Field::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("name"))
        return signalName;
    if (name == QLatin1String("bit-pos"))
        return qulonglong(bitPos);
    if (name == QLatin1String("buffer"))
        return quint32(bufferDepth);
    return QVariant();
}

QString PGuiItem_MuxDemuxMessage_Field::getObjectGroup()
{
    return QStringLiteral("Mux-Demux field");
}

QString PGuiItem_MuxDemuxMessage_Field::getTreeItemUniqueId() const
{
    return signalName;
}

QString PGuiItem_MuxDemuxMessage_Field::getCaptionText() const
{
    return signalName;
}

AbstractTreeItem* PGuiItem_MuxDemuxMessage_Field::createInstance()
{
    return new PGuiItem_MuxDemuxMessage_Field();
}

void PGuiItem_MuxDemuxMessage_Field::connectToAll()
{
    // Back in the tree (its item moved, the project's signals now in
    // reach): bind again what the disconnection cut.
    if (!message || !message->getItem() || inputPort->getSignal() || outputPort->getSignal())
        return;
    message->getItem()->connectField(this);
}

void PGuiItem_MuxDemuxMessage_Field::disconnectFromAll()
{
    notifyStopEditProperty();
    disconnectPorts();
    disconnect(this, nullptr, nullptr, nullptr);
}

// --- Port owner --------------------------------------------------------------

void PGuiItem_MuxDemuxMessage_Field::reportConnectionError(const QString& text)
{
    reportCritical(text);
}

void PGuiItem_MuxDemuxMessage_Field::reload()
{
}

int PGuiItem_MuxDemuxMessage_Field::inputPortBufferDepth()
{
    // "buffer" is kept as read for the file; the port's memory stays bounded.
    return qBound(0, bufferDepth, maximumBufferDepth);
}

QString PGuiItem_MuxDemuxMessage_Field::name() const
{
    return signalName;
}

void PGuiItem_MuxDemuxMessage_Field::receiveValue(Signal_PortIn*, quint64, bool)
{
    sendMessage();
}

void PGuiItem_MuxDemuxMessage_Field::receiveValue(Signal_PortIn*, qint64, bool)
{
    sendMessage();
}

void PGuiItem_MuxDemuxMessage_Field::receiveValue(Signal_PortIn*, float, bool)
{
    sendMessage();
}

void PGuiItem_MuxDemuxMessage_Field::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    // Under "all-on-new-data" the port holds no buffer: what it delivered
    // now is a stream message's payload.
    deliveredBytes = bytes;
    sendMessage();
}

void PGuiItem_MuxDemuxMessage_Field::sendMessage()
{
    if (!message || direction != 0)
        return;
    // A stream message carries its first bound field only.
    if (message->isStream() && message->firstBoundInputField() != this)
        return;
    if (PGuiItem_MuxDemux_Widget* item = message->getItem())
        item->mux(message);
}
