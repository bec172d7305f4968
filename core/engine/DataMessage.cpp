/*
 * Keeps the settings and field list of one frame and writes field values into frame bits. Values
 * come in by property name through setKavrioProperty, are converted to plain members and are read
 * back through getKavrioProperty. Changes that affect sending are passed to the handler, which is
 * looked up in the tree at each use, so a message outside a handler just stores them. The
 * identifier doubles as the message's key among the handler's children. The direction is copied
 * into the fields, both when a field is inserted and when the direction changes.
 */
#include "DataMessage.h"

#include "DataMessageHandler.h"
#include "DataMessage_Field.h"
#include "KavrioProperty_RegexValidator.h"
#include "NumberText.h"
#include "QvLog_Interface.h"

#include <QDoubleValidator>
#include <QIntValidator>

#include <cmath>
#include <limits>

namespace {

void logLine(QvLog_Interface::Type type, const QString& text)
{
    if (qvLog)
        qvLog->log(type, text);
}

// Lower-case hexadecimal without a prefix, so 26 gives "1a", and an empty key for noId. The
// duplicate search in setId and getTreeItemUniqueId must both build their keys here, or equal
// identifiers would not match.
QString idKey(quint32 id)
{
    return id == DataMessage::noId ? QString() : QString::number(id, 16);
}

// Seconds from the file or the editor into whole milliseconds. The seconds
// are read in single precision, as the interval has always been read (a
// hand-written half millisecond rounds as it did before); the result is kept
// within the range of the interval so that no value wraps round.
int secondsToMilliseconds(const QVariant& value)
{
    // Halves round away from zero: 0.0125 s becomes 12.5 and then 13 ms. Text that is no number
    // reads as 0, and -1 becomes -1000, which still means "never send".
    const double milliseconds = std::round(double(value.toFloat() * 1000.0f));
    // NaN is the one value that differs from itself. It has to be caught before the range tests,
    // because both are false for it and converting it to int is undefined.
    if (!(milliseconds == milliseconds)) // not a number
        return 0;
    // Converting a double outside the int range is undefined, so the limits are applied first: 1e9
    // s would be 1e12 ms and ends as 2147483647.
    if (milliseconds >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (milliseconds <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(milliseconds);
}

} // namespace

// The property names declared here must match the strings compared in setKavrioProperty and
// getKavrioProperty; a name unknown to them yields an invalid QVariant.
DataMessage::DataMessage()
    : AbstractTreeItemQObject(QStringLiteral("message"), QStringLiteral("message"), true)
{
    logLine(QvLog_Interface::Type_debug, QStringLiteral("DataMessage()::DataMessage()"));

    KavrioProperty* property =
        appendProperty(new KavrioProperty(QStringLiteral("id"), KavrioProperty::InputType_lineEdit, true,
                                          QStringLiteral("0x") + QString::number(noId, 16), false, true));
    property->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_hexOrDecimal));
    property->setDoc(QStringLiteral("Message ID.<br/>For CAN interface, this represent the CAN message ID. For other "
                                    "interfaces, this ID is required to identify the message, but has no other "
                                    "meaning."));

    property = appendProperty(new KavrioProperty(QStringLiteral("interval"), KavrioProperty::InputType_lineEdit, true,
                                                 QStringLiteral("-1"), false, true));
    // Three decimals match the whole milliseconds that are stored. setKavrioProperty does not
    // apply this range itself and limits the value only to what an int can hold.
    property->setValidator(new QDoubleValidator(-1.0, 3600.0, 3));
    property->setDoc(QStringLiteral("<ul><li>For TX message: message send interval in second. In case %1 is enabled, "
                                    "this corresponds to the minimal interval between messages.</li><li>For Rx "
                                    "message: Expected received message interval in second.</li></ul>Use -1 or 0 to "
                                    "disable.")
                         .arg(QStringLiteral("send-on-new-data")));

    property = appendProperty(new KavrioProperty(QStringLiteral("send-on-new-data"),
                                                 KavrioProperty::InputType_checkBox, true, QStringLiteral("false"),
                                                 false, true));
    property->setDoc(QStringLiteral("If enabled, message is send only if new data is available."));

    property = appendProperty(new KavrioProperty(QStringLiteral("dir"), KavrioProperty::InputType_comboBox, true,
                                                 QStringLiteral("rx"), false, true));
    property->setOptions(QStringList{QStringLiteral("tx"), QStringLiteral("rx")});
    property->setDoc(QStringLiteral("Message direction.<ul><li>%1: Message is send by Kavrio</li><li>%2: Message is "
                                    "received by Kavrio</li></ul>")
                         .arg(QStringLiteral("tx"), QStringLiteral("rx")));

    property = appendProperty(new KavrioProperty(QStringLiteral("type"), KavrioProperty::InputType_comboBox, true,
                                                 QString(), false, true));
    property->setOptions(QStringList{QStringLiteral("standard"), QStringLiteral("extended")});
    property->setDoc(QStringLiteral("Type of message. Only valid for CAN interface"));

    property = appendProperty(new KavrioProperty(QStringLiteral("length"), KavrioProperty::InputType_lineEdit, true,
                                                 QStringLiteral("0"), false, true));
    // This range belongs to the validator alone; setKavrioProperty also stores lengths outside it
    // and logs those that are negative or beyond the handler's buffer size.
    property->setValidator(new QIntValidator(0, 8));
    property->setDoc(QStringLiteral("Message length used when message is send. Only valid if %1 is not set")
                         .arg(QStringLiteral("stream")));

    property = appendProperty(new KavrioProperty(QStringLiteral("stream"), KavrioProperty::InputType_checkBox, true,
                                                 QStringLiteral("false"), false, true));
    property->setDoc(QStringLiteral("If enabled, the message is filled with the data to build a stream, else the "
                                    "message is filled by the data as defined by the field offset"));

    // The template is not one of the message's fields: it never enters the field list, and the
    // destructor frees it separately.
    childTemplates.append(new DataMessage_Field());
    registerChilds(childTemplates);
}

DataMessage::~DataMessage()
{
    // The children go while this is still a complete DataMessage. Virtual calls made from a base
    // class destructor would no longer reach the child methods of this class.
    deleteTreeItemChilds();
    disconnectRecursive();
    qDeleteAll(childTemplates);
}

// --- Properties ------------------------------------------------------------------

QVariant DataMessage::setKavrioProperty(QString name, QVariant value)
{
    // An unchanged value ends here, so it neither raises a data change nor disturbs the send timer
    // or the transmit list.
    if (getKavrioProperty(name) == value)
        return value;
    logLine(QvLog_Interface::Type_debug,
            QStringLiteral("DataMessage(%1)::setKavrioProperty(%2, %3) ")
                .arg(QString::number(id), name, value.toString()));

    if (name == QLatin1String("interval")) {
        interval = secondsToMilliseconds(value);
        // The interval is stored before this call, so whatever the handler reads back from the
        // message is already the new value.
        if (DataMessageHandler* handler = getHandler())
            handler->updateSendTimer();
    } else if (name == QLatin1String("send-on-new-data")) {
        sendOnNewData = value.toBool();
    } else if (name == QLatin1String("length")) {
        bool isNumber = false;
        length = value.toInt(&isNumber);
        // Kept as read, so the file keeps it; only the frame is bounded.
        if (!isNumber)
            logLine(QvLog_Interface::Type_error,
                    QStringLiteral("Message length '%1' is not a number of bytes, 0 is used").arg(value.toString()));
        else if (length < 0)
            logLine(QvLog_Interface::Type_error,
                    QStringLiteral("Message length %1 is negative, the message is sent empty").arg(length));
        else if (length > DataMessageHandler::readBufferSize)
            logLine(QvLog_Interface::Type_error,
                    QStringLiteral("Message length %1 is beyond %2 bytes, the message is sent with %2 bytes")
                        .arg(length)
                        .arg(DataMessageHandler::readBufferSize));
    } else if (name == QLatin1String("stream")) {
        stream = value.toBool();
    } else if (name == QLatin1String("type")) {
        // Unknown text leaves the previous type code in place and is only logged.
        const QString text = value.toString();
        if (text.isEmpty() || text == QLatin1String("standard"))
            typeCode = 0;
        else if (text == QLatin1String("extended"))
            typeCode = 2;
        else
            logLine(QvLog_Interface::Type_error, QStringLiteral("Message has unknown type '") + text +
                                                     QStringLiteral("'"));
    } else if (name == QLatin1String("id")) {
        setId(value.toString());
    } else if (name == QLatin1String("dir")) {
        // The message leaves the list before its direction changes and enters again afterwards.
        // enterTxList adds only sent messages, so a switch to rx ends outside the list, and a
        // switch to tx ends with one entry.
        leaveTxList();
        const QString text = value.toString();
        if (text == QLatin1String("tx")) {
            direction = 0;
        } else {
            // Any text other than "tx" makes the message a received one, so a misspelt direction
            // never causes sending.
            direction = 1;
            if (text != QLatin1String("rx"))
                logLine(QvLog_Interface::Type_error,
                        QStringLiteral("Message has unknown dir '") + text + QStringLiteral("' value"));
        }
        // Each field holds its own copy of the direction, which must follow the message's.
        for (DataMessage_Field* field : fields)
            field->setDirection(direction);
        enterTxList();
    } else {
        // Leaving here skips the change notice, since nothing was stored.
        return QVariant();
    }
    raiseDataChanged();
    // The value is read back instead of echoed, so the caller sees what was really kept: an
    // interval of 0.0125 returns 0.013, and a refused duplicate identifier returns the old one.
    return getKavrioProperty(name);
}

QVariant DataMessage::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("id"))
        return getCaptionText();
    // Back from milliseconds to seconds: 250 gives 0.25.
    if (name == QLatin1String("interval"))
        return interval * 0.001;
    if (name == QLatin1String("send-on-new-data"))
        return sendOnNewData;
    if (name == QLatin1String("dir"))
        return direction == 0 ? QStringLiteral("tx") : QStringLiteral("rx");
    if (name == QLatin1String("type")) {
        if (typeCode == 0)
            return QStringLiteral("standard");
        if (typeCode == 2)
            return QStringLiteral("extended");
        // Reached for typeUnset, so a type that was never set reads as empty text, like the
        // property's default.
        return QString();
    }
    if (name == QLatin1String("length"))
        return length;
    if (name == QLatin1String("stream"))
        return stream;
    return QVariant();
}

// --- Identifier ------------------------------------------------------------------------

bool DataMessage::parseId(QString text, quint32* result)
{
    bool ok = false;
    // Read in 64 bits so that an excess stays visible: 0x100000000 is one above the limit and
    // would become 0 if cut to 32 bits.
    const quint64 value = NumberText::stringToUint(text, &ok);
    // An identifier beyond 32 bits is no identifier of a frame; cutting it
    // down would make it another message's (or "no identifier").
    if (!ok || value > 0xFFFFFFFFu) {
        logLine(QvLog_Interface::Type_error, QStringLiteral("Message ID should be an unsigned integer :") + text);
        // The result pointer is optional, so a caller can use the function just to check a text.
        if (result)
            *result = 0;
        return false;
    }
    if (result)
        *result = quint32(value);
    return true;
}

// If a child of the handler already has the key, the message keeps its old identifier. Without a
// handler there is nothing to compare with, and the identifier is taken as parsed.
void DataMessage::setId(QString text)
{
    quint32 parsed = 0;
    parseId(text, &parsed);
    if (DataMessageHandler* handler = getHandler()) {
        const QString key = idKey(parsed);
        if (AbstractTreeItem* other = handler->findTreeItemChildByUniqueId(key)) {
            logLine(QvLog_Interface::Type_error, QStringLiteral("A message with the same id already exists (%1)")
                                                     .arg(other->getTreeItemScopePath()));
            return;
        }
    }
    id = parsed;
    // Must follow the assignment, because getTreeItemUniqueId derives the key from the stored
    // identifier.
    notifyTreeItemUniqueIdChanged();
}

// --- Handler and transmit list -------------------------------------------------------------

DataMessageHandler* DataMessage::getHandler() const
{
    // The cast gives null when there is no scope root or when it is of another type, so callers
    // have to test the result.
    return dynamic_cast<DataMessageHandler*>(getTreeItemScopeRoot(true));
}

void DataMessage::enterTxList()
{
    DataMessageHandler* handler = getHandler();
    if (handler && direction == 0)
        handler->addToTxList(this);
}

// Does not look at the direction, unlike enterTxList, so the handler is also asked to remove
// received messages.
void DataMessage::leaveTxList()
{
    if (DataMessageHandler* handler = getHandler())
        handler->removeFromTxList(this);
}

// The list is not cleared first, so matches from several messages can be gathered in one list. The
// comparison is case-sensitive.
void DataMessage::findFieldsBySignalName(QString name, QList<DataMessage_Field*>& out) const
{
    for (DataMessage_Field* field : fields)
        if (field->getName() == name)
            out.append(field);
}

// --- Children ----------------------------------------------------------------------------

bool DataMessage::hasTreeItemChilds() const
{
    return !fields.isEmpty();
}

int DataMessage::getTreeItemChildCount() const
{
    return fields.size();
}

// The index must lie between 0 and the child count minus 1; QList::at does not accept others.
AbstractTreeItem* DataMessage::getTreeItemChildAt(int index) const
{
    return fields.at(index);
}

int DataMessage::indexOfTreeItemChild(AbstractTreeItem* child) const
{
    // An item of another type casts to null. The list never holds null, because
    // insertTreeItemChild refuses it, so the answer is -1.
    return fields.indexOf(dynamic_cast<DataMessage_Field*>(child));
}

bool DataMessage::containsTreeItemChild(AbstractTreeItem* child) const
{
    return indexOfTreeItemChild(child) >= 0;
}

// Refuses null and any child that is not a field, and leaves the list as it was.
bool DataMessage::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    auto* field = dynamic_cast<DataMessage_Field*>(child);
    if (!field) {
        logLine(QvLog_Interface::Type_error,
                QStringLiteral("DataMessage::insertTreeItemChild() Consistency error, trying to add the field '%1' "
                               "with incompatible type to '%2'")
                    .arg(child ? child->getTreeItemFullInfoPath() : QString(), getTreeItemFullInfoPath()));
        return false;
    }
    // The index is clamped: with two fields, 9 appends at position 2 and -1 inserts at the front.
    fields.insert(qBound(0, index, fields.size()), field);
    ++fieldsRevision;
    field->setDirection(direction);
    return true;
}

// Takes the field out of the list without deleting it. The revision grows only if the field was
// really there, so copies of the list stay valid otherwise.
void DataMessage::removeOneTreeItemChild(AbstractTreeItem* child)
{
    if (fields.removeOne(dynamic_cast<DataMessage_Field*>(child)))
        ++fieldsRevision;
}

// --- Item values ---------------------------------------------------------------------------

QString DataMessage::getTreeItemUniqueId() const
{
    return idKey(id);
}

// Also the value of the "id" property. The digits are upper case here, so 26 shows as "0x1A" while
// its key is "1a".
QString DataMessage::getCaptionText() const
{
    return QStringLiteral("0x") + QString::number(id, 16).toUpper();
}

QString DataMessage::getIconPath() const
{
    return QStringLiteral(":/%1").arg(QStringLiteral("message"));
}

QString DataMessage::getObjectGroup()
{
    return QStringLiteral("Message");
}

AbstractTreeItem* DataMessage::createInstance()
{
    return new DataMessage();
}

// A temporary field supplies the text, so no field has to exist in the message.
QString DataMessage::getChildPropertyDoc(const Version& version)
{
    DataMessage_Field field;
    return field.getPropertyDoc(version, QStringLiteral("Field object"));
}

void DataMessage::connectToAll()
{
}

void DataMessage::disconnectFromAll()
{
    notifyStopEditProperty();
    // The null arguments act as wildcards for signal, receiver and slot, so everything connected
    // to this object's signals is cut.
    disconnect(this, nullptr, nullptr, nullptr);
}

// --- Frame layout ------------------------------------------------------------------------------

bool DataMessage::packBits(char* frame, int frameLength, quint64 bitPos, unsigned int width, quint64 value)
{
    // Tested before the first write, so a refused field leaves no partial value behind.
    if (!fieldFits(bitPos, width, frameLength))
        return false;
    if (width == 0)
        return true;
    // Cut to the width first: bits above it belong to the neighbours.
    value &= mask(width);
    // Example: position 12, width 8, value 0xAB gives first 1, shift 4 and span 2. The shifted
    // value 0xAB0 then puts 0xB0 into byte 1 and 0x0A into byte 2.
    const quint64 first = bitPos / 8;
    const unsigned int shift = unsigned(bitPos % 8);
    // Counts the bytes touched, rounded up: at most 9, when 64 bits start inside a byte.
    const unsigned int span = (shift + width + 7) / 8;
    const quint64 low = value << shift;
    const unsigned int lowBytes = span < 8 ? span : 8;
    // Bits are only ever set, never cleared, so the field's place must hold zeros beforehand for
    // the value to read back unchanged.
    for (unsigned int i = 0; i < lowBytes; ++i)
        frame[first + i] = char(static_cast<unsigned char>(frame[first + i]) | static_cast<unsigned char>(low >> (8 * i)));
    // Shifting left pushed the top bits out of the 64-bit word, and they belong in the ninth byte.
    // With shift 4 and width 64 these are the upper 4 bits, value >> 60. A ninth byte implies a
    // shift of at least 1, so the count here stays below 64.
    if (span > 8)
        frame[first + 8] = char(static_cast<unsigned char>(frame[first + 8]) | static_cast<unsigned char>(value >> (64 - shift)));
    return true;
}
