/*
 * Keeps the settings of one message and holds its fields bound to the signals of the item that
 * owns it. Property writes enter through setKavrioProperty(), which passes a new direction on to
 * the fields. The bytes are packed and unpacked by the item, which reads id, length, stream flag
 * and field list from here. Item and message point at each other, as do message and field, so
 * insertion, removal and destruction have to update both sides. Fields are bound once the message
 * has an item, whether the field or the item came first.
 */
#include "PGuiItem_MuxDemuxMessage.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "PGuiItem_MuxDemuxMessage_Field.h"
#include "PGuiItem_MuxDemux_Widget.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QIntValidator>
#include <QtDebug>

namespace {

void reportCritical(const QString& text)
{
    qCritical().noquote() << text;
}

// Lookup key of an id: lower-case hexadecimal without prefix, so 26 gives "1a" however the id was
// typed. The duplicate check and getTreeItemUniqueId() both use it and must keep the same format.
QString idKey(quint16 id)
{
    return id == PGuiItem_MuxDemuxMessage::noId ? QString() : QString::number(id, 16);
}

} // namespace

PGuiItem_MuxDemuxMessage::PGuiItem_MuxDemuxMessage()
    : AbstractTreeItemQObject(QStringLiteral("message"), QStringLiteral("muxDemuxMessage"), true)
{
    // The default texts of the three rows match the initial member values: noId, demux and length
    // 0.
    KavrioProperty* property = appendProperty(new KavrioProperty(
        QStringLiteral("id"), KavrioProperty::InputType_lineEdit, true, QStringLiteral("0xffff"), false, true));
    property->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_hexOrDecimal));
    property->setDoc(QStringLiteral(
        "Message ID.<br/>This ID is required to identify the multiplexed / demultiplexed message"));

    property = appendProperty(new KavrioProperty(QStringLiteral("dir"), KavrioProperty::InputType_comboBox, true,
                                                 QStringLiteral("demux"), false, true));
    property->setOptions(QStringList{QStringLiteral("mux"), QStringLiteral("demux")});
    property->setDoc(QStringLiteral("Message direction.<ul><li>%1: Multiplexing: One or more signals are packed into a "
                                    "data array</li><li>%2: Demultiplexing: A data array is unpacked into one or more "
                                    "signals</li></ul>")
                         .arg(QStringLiteral("mux"), QStringLiteral("demux")));

    property = appendProperty(new KavrioProperty(QStringLiteral("length"), KavrioProperty::InputType_lineEdit, true,
                                                 QStringLiteral("0"), false, true));
    // setKavrioProperty() does not consult this validator, so a length outside the range can still
    // be stored.
    property->setValidator(new QIntValidator(0, maximumLength));
    property->setDoc(QStringLiteral("Message length in byte used when message is send"));

    // The template field belongs to this message and is deleted in the destructor. It is never put
    // into the field list, so it is not packed or bound.
    childTemplates.append(new PGuiItem_MuxDemuxMessage_Field());
    registerChilds(childTemplates);
}

PGuiItem_MuxDemuxMessage::~PGuiItem_MuxDemuxMessage()
{
    // Must run while the field list is still alive, because each field's destructor removes itself
    // from its message's list.
    deleteTreeItemChilds();
    disconnectRecursive();
    // A message deleted outside the tree leaves no dangling entry behind.
    if (item)
        item->messages.removeAll(this);
    // Fields still listed here outlive the message. Without the reset their destructors would
    // reach into a deleted object.
    for (PGuiItem_MuxDemuxMessage_Field* field : qAsConst(fields))
        field->setMessage(nullptr);
    qDeleteAll(childTemplates);
}

// --- Properties ------------------------------------------------------------------

QVariant PGuiItem_MuxDemuxMessage::setKavrioProperty(QString name, QVariant value)
{
    // Ids are compared as caption text, so "0x1a" for a stored "0x1A" gets past this test and is
    // sorted out in the id branch.
    if (getKavrioProperty(name) == value)
        return value;

    if (name == QLatin1String("length")) {
        bool isNumber = false;
        const int newLength = value.toInt(&isNumber);
        if (!isNumber) {
            reportCritical(
                QStringLiteral("Message length '%1' is not a number of bytes, 0 is used").arg(value.toString()));
            length = 0;
        } else {
            // Kept as read, so the file keeps it; such a message is not sent.
            length = newLength;
            // A length of 300 is stored and reported, and mux() then skips the message, even a
            // stream message whose frame size does not come from the length. demux() goes by the
            // number of bytes received instead.
            if (!hasSendableLength())
                reportCritical(QStringLiteral("Message length %1 is outside 0..%2 bytes, the message is not sent")
                                   .arg(length)
                                   .arg(maximumLength));
        }
    } else if (name == QLatin1String("stream")) {
        stream = value.toBool();
    } else if (name == QLatin1String("id")) {
        quint16 newId = 0;
        // The result is not checked: text that is no number leaves newId at 0, which then goes
        // through the same duplicate test.
        parseMessageId(value.toString(), newId);
        // The message itself is no duplicate: its id written in another
        // spelling ("0x1a" for "0x1A", "26") keeps it.
        AbstractTreeItem* other = item ? item->findTreeItemChildByUniqueId(idKey(newId)) : nullptr;
        if (other && other != this) {
            reportCritical(
                QStringLiteral("A message with the same id already exists (%1)").arg(other->getTreeItemScopePath()));
        } else {
            id = newId;
            // Comes after the assignment, since getTreeItemUniqueId() reads the stored id.
            notifyTreeItemUniqueIdChanged();
        }
    } else if (name == QLatin1String("dir")) {
        const QString text = value.toString();
        if (text == QLatin1String("mux"))
            direction = 0;
        else if (text == QLatin1String("demux"))
            direction = 1;
        else
            reportCritical(QStringLiteral("Message has unknown dir '") + text + QStringLiteral("' value"));
        // Each field moves its signal to the port that fits the direction. After an unknown text
        // this repeats the direction already held.
        for (PGuiItem_MuxDemuxMessage_Field* field : qAsConst(fields))
            field->setDirection(direction);
    } else {
        return QVariant();
    }
    raiseDataChanged();
    // Returns the value in force, not the one asked for: after a refused duplicate id the caller
    // gets the old id back.
    return getKavrioProperty(name);
}

QVariant PGuiItem_MuxDemuxMessage::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("length"))
        return length;
    if (name == QLatin1String("stream"))
        return stream;
    if (name == QLatin1String("id"))
        return getCaptionText();
    if (name == QLatin1String("dir"))
        return direction == 0 ? QStringLiteral("mux") : QStringLiteral("demux");
    return QVariant();
}

// The prefix selects the base and is cut off before conversion: "0x1A" gives 26 and "0b101" gives
// 5. Larger numbers are reduced rather than refused, so "0x10001" becomes 1.
bool PGuiItem_MuxDemuxMessage::parseMessageId(QString text, quint16& id)
{
    bool ok = false;
    qulonglong value = 0;
    if (text.startsWith(QLatin1String("0x")))
        value = text.midRef(2).toULongLong(&ok, 16);
    else if (text.startsWith(QLatin1String("0b")))
        value = text.midRef(2).toULongLong(&ok, 2);
    else
        value = text.toULongLong(&ok, 10);
    if (!ok) {
        reportCritical(QStringLiteral("Message ID should be an unsigned integer :") + text);
        id = 0;
        return false;
    }
    // Only the low 16 bits travel in a message.
    id = quint16(value & 0xFFFFu);
    return true;
}

// --- Item and fields ---------------------------------------------------------------

void PGuiItem_MuxDemuxMessage::setItem(PGuiItem_MuxDemux_Widget* owner)
{
    if (item == owner)
        return;
    // Stored before the loop, so that code reached while binding sees the new owner through
    // getItem().
    item = owner;
    for (PGuiItem_MuxDemuxMessage_Field* field : qAsConst(fields)) {
        if (item)
            item->connectField(field);
        else
            field->disconnectPorts();
    }
}

// In a stream message this field alone supplies the payload: sendMessage() ignores values from the
// others, and mux() takes the bytes from this one. Reordering fields can therefore change what is
// sent.
PGuiItem_MuxDemuxMessage_Field* PGuiItem_MuxDemuxMessage::firstBoundInputField() const
{
    for (PGuiItem_MuxDemuxMessage_Field* field : fields) {
        if (field->getInputPort()->getSignal())
            return field;
    }
    return nullptr;
}

// Counterpart for receiving: demux() writes the whole payload of a stream message to this field
// only.
PGuiItem_MuxDemuxMessage_Field* PGuiItem_MuxDemuxMessage::firstBoundOutputField() const
{
    for (PGuiItem_MuxDemuxMessage_Field* field : fields) {
        if (field->getOutputPort()->getSignal())
            return field;
    }
    return nullptr;
}

// --- Children ----------------------------------------------------------------------

bool PGuiItem_MuxDemuxMessage::hasTreeItemChilds() const
{
    return !fields.isEmpty();
}

int PGuiItem_MuxDemuxMessage::getTreeItemChildCount() const
{
    return fields.size();
}

PGuiItem_MuxDemuxMessage_Field* PGuiItem_MuxDemuxMessage::getTreeItemChildAt(int index) const
{
    return index >= 0 && index < fields.size() ? fields.at(index) : nullptr;
}

int PGuiItem_MuxDemuxMessage::indexOfTreeItemChild(AbstractTreeItem* child) const
{
    // A null or foreign child fails the cast and gives -1, which containsTreeItemChild() relies
    // on.
    auto* field = dynamic_cast<PGuiItem_MuxDemuxMessage_Field*>(child);
    return field ? fields.indexOf(field) : -1;
}

bool PGuiItem_MuxDemuxMessage::containsTreeItemChild(AbstractTreeItem* child) const
{
    return indexOfTreeItemChild(child) >= 0;
}

bool PGuiItem_MuxDemuxMessage::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    auto* field = dynamic_cast<PGuiItem_MuxDemuxMessage_Field*>(child);
    if (!field) {
        reportCritical(QStringLiteral("PGuiItem_MuxDemuxMessage::insertTreeItemChild() Consistency error, trying to "
                                      "add the field '%1' with incompatible type to '%2'")
                           .arg(child ? child->getObjectType() : QStringLiteral("null"), getCaptionText()));
        return false;
    }
    // Held twice, the field would be deleted twice with the message.
    if (fields.contains(field))
        return false;
    if (index < 0 || index > fields.size())
        index = fields.size();
    field->setMessage(this);
    fields.insert(index, field);
    // Has to precede connectField(), which picks the input or output port by the field's
    // direction.
    field->setDirection(direction);
    if (item)
        item->connectField(field);
    return true;
}

void PGuiItem_MuxDemuxMessage::removeOneTreeItemChild(AbstractTreeItem* child)
{
    auto* field = dynamic_cast<PGuiItem_MuxDemuxMessage_Field*>(child);
    // One removal is enough, since insertion refuses a field already held.
    if (!field || !fields.removeOne(field))
        return;
    // Out of the message the field has no item to pack through.
    field->setMessage(nullptr);
    field->disconnectPorts();
}

// --- Texts ---------------------------------------------------------------------------

QString PGuiItem_MuxDemuxMessage::getTreeItemUniqueId() const
{
    return idKey(id);
}

QString PGuiItem_MuxDemuxMessage::getCaptionText() const
{
    // Only the digits are upper-cased, giving "0x1A" for 26. This is also the value of the "id"
    // property, so the prefix must stay in the form parseMessageId() recognises.
    return QStringLiteral("0x%1").arg(QString::number(id, 16).toUpper());
}

QString PGuiItem_MuxDemuxMessage::getObjectGroup()
{
    return QStringLiteral("Mux-Demux message");
}

QString PGuiItem_MuxDemuxMessage::getDocPath() const
{
    return QStringLiteral(":/%1").arg(QStringLiteral("muxDemuxMessage"));
}

AbstractTreeItem* PGuiItem_MuxDemuxMessage::createInstance()
{
    return new PGuiItem_MuxDemuxMessage();
}

QString PGuiItem_MuxDemuxMessage::getChildPropertyDoc(const Version& version)
{
    // A temporary field supplies the text from its own property rows; it has no message, so its
    // destruction touches no list.
    PGuiItem_MuxDemuxMessage_Field field;
    return field.getPropertyDoc(version, QStringLiteral("Field object"));
}

// Nothing to bind here: the ports belong to the fields, which reconnect in their own
// connectToAll().
void PGuiItem_MuxDemuxMessage::connectToAll()
{
}

void PGuiItem_MuxDemuxMessage::disconnectFromAll()
{
    // The edit ends first, while listeners to this message's signals are still connected.
    notifyStopEditProperty();
    disconnect(this, nullptr, nullptr, nullptr);
}
