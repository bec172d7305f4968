#include "DataMessage_Field.h"

#include "DataItem.h"
#include "KavrioProperty_RegexValidator.h"
#include "QvLog_Interface.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QIntValidator>

namespace {

void logLine(QvLog_Interface::Type type, const QString& text)
{
    if (qvLog)
        qvLog->log(type, text);
}

// The ports a field holds while it is not connected: they carry no type, and
// a field under the rule "no-auto-update" is never handed values, so there is
// nothing to convert.
class FieldPortIn : public Signal_PortIn
{
public:
    using Signal_PortIn::Signal_PortIn;
    void dispatchToOwner(Signal_Data&, bool) override {}
};

class FieldPortOut : public Signal_PortOut
{
public:
    using Signal_PortOut::Signal_PortOut;
    void echo(Signal_Data&) override {}
};

const Signal_FieldPortOwner::IdlePorts idleFieldPorts = {
    [](Signal_PortOwner* owner) -> Signal_PortIn* { return new FieldPortIn(owner); },
    [](Signal_PortOwner* owner) -> Signal_PortOut* { return new FieldPortOut(owner); },
};

// A bit position from a file. Text that is no number reads as 0, as the
// editor would have it; a negative position or one beyond 32 bits is kept as
// the largest position (`outside` set), so that the field lies outside every
// frame and sits out instead of wrapping round onto other fields' bits.
quint32 toBitPos(const QVariant& value, bool* outside)
{
    *outside = false;
    bool ok = false;
    const qlonglong position = value.toLongLong(&ok);
    if (ok && position >= 0 && position <= qlonglong(0xFFFFFFFFu))
        return quint32(position);
    bool isNumber = false;
    value.toString().trimmed().toDouble(&isNumber);
    if (!ok && !isNumber)
        return 0;
    *outside = true;
    return 0xFFFFFFFFu;
}

} // namespace

DataMessage_Field::DataMessage_Field()
    : AbstractTreeItemQObject(QStringLiteral("field"), QStringLiteral("field"), false)
    , Signal_FieldPortOwner(UpdateRule_noAutoUpdate, "DataMessage_Field", idleFieldPorts)
{
    KavrioProperty* property = appendProperty(new KavrioProperty(
        QStringLiteral("name"), KavrioProperty::InputType_signalSelection, true, QString(), false, true));
    property->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_dottedPath));
    property->setDoc(QStringLiteral("Name of the signal used for this field"));

    property = appendProperty(new KavrioProperty(QStringLiteral("bit-pos"), KavrioProperty::InputType_lineEdit, true,
                                                 QString(), false, true));
    property->setValidator(new QIntValidator(0, 64));
    property->setDoc(QStringLiteral("Bitfield position within the message in bit"));

    property = appendProperty(new KavrioProperty(QStringLiteral("buffer"), KavrioProperty::InputType_lineEdit, true,
                                                 QStringLiteral("0"), false, true));
    property->setValidator(new QIntValidator(0, maximumBufferDepth));
    property->setDoc(QStringLiteral("Buffer lenghts for transmit messages. 0 disables the buffer."));

    property = appendProperty(new KavrioProperty(QStringLiteral("buffer-as-pakcet"),
                                                 KavrioProperty::InputType_checkBox, true, QStringLiteral("false"),
                                                 false, true));
    property->setDoc(QStringLiteral("If enabled, the data are buffered as packet instead of raw data byte"));
    bufferAsPacket = property->getDefaultValue().toBool();
}

DataMessage_Field::~DataMessage_Field()
{
    deleteTreeItemChilds();
    disconnectRecursive();
    if (inputPort->getSignal())
        logLine(QvLog_Interface::Type_error,
                QStringLiteral("DataMessage_Field(%1)::~DataMessage_Field(): ERROR IN expected to be disconnected")
                    .arg(signalName));
    if (outputPort->getSignal())
        logLine(QvLog_Interface::Type_error,
                QStringLiteral("DataMessage_Field(%1)::~DataMessage_Field(): ERROR OUT expected to be disconnected")
                    .arg(signalName));
    // A port still connected takes itself out of its signal as it goes.
    inputPort.reset();
    outputPort.reset();
}

// --- Tree item ---------------------------------------------------------------

QVariant DataMessage_Field::setKavrioProperty(QString name, QVariant value)
{
    // A position is compared as the number it gives: a variant comparison
    // would cut a huge text down to 32 bits and take it for the current one.
    bool outside = false;
    const quint32 newBitPos = name == QLatin1String("bit-pos") ? toBitPos(value, &outside) : 0;
    if (name == QLatin1String("bit-pos") ? newBitPos == bitPos : getKavrioProperty(name) == value)
        return value;
    logLine(QvLog_Interface::Type_debug, QStringLiteral("DataMessage_Field(%1)::setKavrioProperty(%2, %3) ")
                                             .arg(signalName, name, value.toString()));
    if (name == QLatin1String("name")) {
        disconnectPorts();
        signalName = value.toString();
        notifyTreeItemUniqueIdChanged();
        emit map(this);
    } else if (name == QLatin1String("bit-pos")) {
        bitPos = newBitPos;
        if (outside)
            logLine(QvLog_Interface::Type_error,
                    QStringLiteral("DataMessage_Field(%1): bit position '%2' lies outside every frame, the field is "
                                   "not used")
                        .arg(signalName, value.toString()));
    } else if (name == QLatin1String("buffer")) {
        // Kept as read, so the file keeps it; the port gets at most the
        // largest depth, which bounds its memory.
        bufferDepth = value.toInt();
        if (bufferDepth > maximumBufferDepth)
            logLine(QvLog_Interface::Type_warning,
                    QStringLiteral("Buffer %1 of field '%2' is beyond %3 bytes, %3 bytes are used")
                        .arg(QString::number(bufferDepth), signalName, QString::number(maximumBufferDepth)));
        inputPort->updateBufferDepth();
    } else if (name == QLatin1String("buffer-as-pakcet")) {
        bufferAsPacket = value.toBool();
        inputPort->setBufferMetaData(bufferAsPacket);
    } else {
        return QVariant();
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant DataMessage_Field::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("name"))
        return signalName;
    if (name == QLatin1String("bit-pos"))
        return bitPos;
    if (name == QLatin1String("buffer"))
        return quint32(bufferDepth);
    if (name == QLatin1String("buffer-as-pakcet"))
        return bufferAsPacket;
    return QVariant();
}

QString DataMessage_Field::getTreeItemUniqueId() const
{
    return signalName;
}

QString DataMessage_Field::getCaptionText() const
{
    return signalName;
}

QString DataMessage_Field::getObjectGroup()
{
    return QStringLiteral("Message field");
}

AbstractTreeItem* DataMessage_Field::createInstance()
{
    return new DataMessage_Field();
}

void DataMessage_Field::connectToAll()
{
}

void DataMessage_Field::disconnectFromAll()
{
    notifyStopEditProperty();
    disconnectPorts();
    disconnect(this, nullptr, nullptr, nullptr);
}

// --- Port owner --------------------------------------------------------------

void DataMessage_Field::reportConnectionError(const QString& text)
{
    logLine(QvLog_Interface::Type_error, text);
}

void DataMessage_Field::prepareInputPort(Signal_PortIn* port)
{
    port->setBufferMetaData(bufferAsPacket);
}

void DataMessage_Field::reload()
{
}

QString DataMessage_Field::name() const
{
    return signalName;
}

int DataMessage_Field::inputPortBufferDepth()
{
    return qBound(0, bufferDepth, maximumBufferDepth);
}
