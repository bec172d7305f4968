/*
 * Answers a cell's data, flags and edits from the tree item behind the row, choosing first by the
 * column's kind and then by the role. Reading keeps no copy: each call asks the item again. A
 * value edit runs the other way: setData passes the typed text to setDataItemValue, which parses
 * it by the signal's type, checks its range, packs it into a Signal_Data and hands that to
 * Signal_PortOut. The helpers at the top supply the limits per type and the one path for refused
 * text.
 */
#include "BrowserTreeModelItem.h"

#include "AbstractTreeItem.h"
#include "DataItem.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <limits>

const int BrowserTreeModelItem::ObjectPointerRole = Qt::UserRole;

namespace {

const QString updateProperty = QStringLiteral("model-update-value-enabled");

// The signal root is a DataItem too, but it shows like any other section.
DataItem* signalOf(AbstractTreeItem* item)
{
    auto* signal = dynamic_cast<DataItem*>(item);
    return signal && signal->typeId != DataItem::TypeId_signals ? signal : nullptr;
}

// The largest number an unsigned signal of the type can hold.
quint64 unsignedLimit(const DataItem& signal)
{
    switch (signal.typeId) {
    case DataItem::TypeId_uint8:
        return std::numeric_limits<quint8>::max();
    case DataItem::TypeId_uint16:
        return std::numeric_limits<quint16>::max();
    case DataItem::TypeId_uint32:
        return std::numeric_limits<quint32>::max();
    // A 3-bit field may hold up to mask(3) = 7. A size of 0, or of 64 and more, gets the full
    // 64-bit range instead of a mask.
    case DataItem::TypeId_bit:
    case DataItem::TypeId_bitfield:
    case DataItem::TypeId_register:
        // Sized by their "data-size".
        return signal.dataSize > 0 && signal.dataSize < 64 ? DataItem::mask(signal.dataSize)
                                                           : std::numeric_limits<quint64>::max();
    default:
        return std::numeric_limits<quint64>::max();
    }
}

// The width in bits of a signed signal of the type.
unsigned int signedWidth(const DataItem& signal)
{
    switch (signal.typeId) {
    case DataItem::TypeId_sint8:
        return 8;
    case DataItem::TypeId_sint16:
        return 16;
    case DataItem::TypeId_sint32:
        return 32;
    // Meant for signed types only: any other type would also land here and be taken as 64 bits
    // wide.
    default:
        return 64;
    }
}

// Always returns false, so that a caller can warn and give up in one return statement.
bool refuse(const DataItem& signal, const QString& text)
{
    qWarning("%s", qUtf8Printable(QStringLiteral("Browser: '%1' is no value of type %2 for signal '%3', nothing written")
                                      .arg(text, signal.getObjectType(), signal.getTreeItemScopePath())));
    return false;
}

// The value cell's text to edit: the current value, unformatted. Text for
// every type, so that views edit each cell in a line edit that takes the
// number grammar of the signals ("0x1F", "0b101") as it is typed.
QVariant editText(DataItem& signal)
{
    // Read as UTF-8 because setDataItemValue writes char text as UTF-8, so an unchanged edit gives
    // back the same text.
    if (signal.typeId == DataItem::TypeId_char)
        return QString::fromUtf8(signal.modelValue.toByteArray());
    return signal.getValue().toString();
}

} // namespace

BrowserTreeModelItem::BrowserTreeModelItem(AbstractTreeItem* item)
    : AbstractTreeModelItem(item)
{
    // The pointer role carries items in variants, also to views in other
    // libraries, which look the type up by its name.
    static const int registered = qRegisterMetaType<AbstractTreeItem*>("AbstractTreeItem*");
    // Only the initialisation of the static matters; it runs once, when the first row is built,
    // and the id itself is not needed.
    Q_UNUSED(registered)
}

BrowserTreeModelItem::~BrowserTreeModelItem() = default;

QVariant BrowserTreeModelItem::data(const AbstractTreeModel_Column* column, int role) const
{
    AbstractTreeItem* item = getItem();
    if (!item || !column)
        return QVariant();
    // Answered before the column's kind is looked at, so that every column gives the same item.
    // The variant does not own the pointer, which is good only while the item lives.
    if (role == ObjectPointerRole)
        return QVariant::fromValue(item);

    // Null for the signal root as well, which therefore shows its type and caption. The check box
    // and value cells cast again without that exception.
    DataItem* signal = signalOf(item);
    switch (column->kind) {
    case Column_path:
        if (role != Qt::DisplayRole)
            return QVariant();
        return signal ? QVariant(signal->name) : QVariant(item->getObjectType());
    case Column_object:
        if (role != Qt::DisplayRole)
            return QVariant();
        return signal ? QVariant(signal->getObjectType()) : QVariant(item->getCaptionText());
    case Column_property:
        if (column->propertyName == updateProperty) {
            if (role != Qt::CheckStateRole || !dynamic_cast<DataItem*>(item))
                return QVariant();
            // A property that was never set reads as an invalid variant, which toBool() turns into
            // false, hence unchecked.
            return item->getKavrioProperty(updateProperty).toBool() ? int(Qt::Checked) : int(Qt::Unchecked);
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        return item->getKavrioProperty(column->propertyName);
    case Column_value: {
        auto* anySignal = dynamic_cast<DataItem*>(item);
        // The cell stays blank until live updating is enabled for the signal; flags() asks the
        // same before it lets the cell be edited.
        if (!anySignal || !anySignal->updateModelValueEnabled)
            return QVariant();
        if (role == Qt::DisplayRole)
            return anySignal->getDisplayValue();
        if (role == Qt::EditRole)
            return anySignal->hasValue ? editText(*anySignal) : QVariant();
        return QVariant();
    }
    }
    return QVariant();
}

Qt::ItemFlags BrowserTreeModelItem::flags(const AbstractTreeModel_Column* column) const
{
    AbstractTreeItem* item = getItem();
    if (!item || !column)
        return Qt::NoItemFlags;
    auto* anySignal = dynamic_cast<DataItem*>(item);
    switch (column->kind) {
    case Column_property:
        return column->propertyName == updateProperty && anySignal ? Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    case Column_path:
        // Only the path cell starts a drag, and only for an item that has a value.
        return anySignal && anySignal->hasValue ? Qt::ItemIsDragEnabled : Qt::NoItemFlags;
    // For example, an access of 3 (0b11) passes the test and 1 (0b01) does not.
    case Column_value:
        // Bit 1 of "access": the user may write the signal.
        return anySignal && anySignal->hasValue && anySignal->updateModelValueEnabled && (anySignal->access & 2)
                   ? Qt::ItemIsEditable
                   : Qt::NoItemFlags;
    case Column_object:
        return Qt::NoItemFlags;
    }
    return Qt::NoItemFlags;
}

bool BrowserTreeModelItem::setData(const AbstractTreeModel_Column* column, int role, const QVariant& value)
{
    AbstractTreeItem* item = getItem();
    if (!item || !column)
        return false;
    if (column->kind == Column_property && (role == Qt::EditRole || role == Qt::CheckStateRole)) {
        // The value goes on as text: a ticked box arrives as Qt::Checked and becomes "2", a
        // cleared one "0". As strings in a variant, toBool() reads these as true and false, which
        // is what data() relies on.
        item->setKavrioProperty(column->propertyName, QVariant(value.toString()));
        return true;
    }
    if (column->kind == Column_value && role == Qt::EditRole) {
        if (auto* signal = dynamic_cast<DataItem*>(item))
            return setDataItemValue(signal, value);
    }
    return false;
}

bool BrowserTreeModelItem::setDataItemValue(DataItem* signal, const QVariant& value)
{
    if (!signal)
        return false;
    const QString text = value.toString();
    Signal_Data record;
    bool ok = false;

    switch (signal->typeId) {
    case DataItem::TypeId_bit:
    case DataItem::TypeId_bitfield:
    case DataItem::TypeId_register:
    case DataItem::TypeId_uint64:
    case DataItem::TypeId_uint32:
    case DataItem::TypeId_uint16:
    case DataItem::TypeId_uint8: {
        // For a uint8 signal "0xFF" gives 255 and passes, while "0x100" gives 256 and is refused
        // rather than cut to its low byte.
        const quint64 number = DataItem::stringToUint(text, &ok);
        if (!ok || number > unsignedLimit(*signal))
            return refuse(*signal, text);
        record.setValue(number);
        break;
    }
    case DataItem::TypeId_sint64:
    case DataItem::TypeId_sint32:
    case DataItem::TypeId_sint16:
    case DataItem::TypeId_sint8: {
        const qint64 number = DataItem::stringToSint(text, &ok);
        const unsigned int width = signedWidth(*signal);
        // For sint8 the width is 8, so highest is mask(7) = 127 and the lowest value is -127 - 1 =
        // -128. Written this way the lower bound does not overflow at 64 bits either. An accepted
        // -1 is then stored as 0xFF.
        const qint64 highest = qint64(DataItem::mask(width - 1));
        if (!ok || number > highest || number < -highest - 1)
            return refuse(*signal, text);
        // Signed types keep their value in the low bytes of their width, as
        // their ports store it.
        record.setValue(quint64(number) & DataItem::mask(width));
        break;
    }
    case DataItem::TypeId_float: {
        // QString reads numbers in the C locale.
        const float number = text.toFloat(&ok);
        if (!ok)
            return refuse(*signal, text);
        quint32 bits = 0;
        static_assert(sizeof(bits) == sizeof(number), "IEEE single");
        // The record takes the float's bit pattern, not its rounded number: 1.0 goes in as
        // 0x3F800000. Copying the bytes avoids reading a float through an integer pointer, which
        // the language does not allow.
        std::memcpy(&bits, &number, sizeof(bits));
        record.setValue(bits);
        break;
    }
    // Leaves the method by itself, because the shared ending below marks the record as a scalar.
    // Any text is accepted, the empty one included.
    case DataItem::TypeId_char:
        record.setBytes(text.toUtf8());
        record.setKind(Signal_Data::Kind_byteArray);
        Signal_PortOut::setValueAsByteArray(signal, record, false, true, nullptr);
        return true;
    default:
        // Groups, devices and the root hold no value.
        return true;
    }

    // Reached only by numbers that passed their checks, since refused text has already returned;
    // the record is still local until the next call hands it over.
    record.setKind(Signal_Data::Kind_scalar);
    Signal_PortOut::setValueAsScalar(signal, record, false, true, nullptr);
    return true;
}
