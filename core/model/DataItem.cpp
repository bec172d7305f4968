/*
 * Implements a signal as a tree node that has a name, an offset, four value records, child signals
 * and ports to the owners that produce or consume its value. Properties are addressed by text:
 * getKavrioProperty and setKavrioProperty map each name to a field or a typed operation, and an
 * accepted change then reloads the port owners and raises a data change. Addresses are not stored
 * but summed from the offsets up the parent chain. Owners and receivers that are called may alter
 * the port lists or delete the signal, so updating, reloading, resetting and echoing walk a
 * snapshot under a LifeGuard. On removal the children go first, then the signal's own ports.
 */
#include "DataItem.h"

#include "KavrioProperty_RegexValidator.h"
#include "NumberText.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwner.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace {

void logCritical(const QString& text)
{
    // The text is an argument to "%s", not the format itself, so a percent sign in a signal name
    // or path is printed as it stands.
    qCritical("%s", qUtf8Printable(text));
}

void logWarning(const QString& text)
{
    qWarning("%s", qUtf8Printable(text));
}

// A scalar 0 stamped now. A new signal's four value records start as one
// such record: they share it like copies of one value, and the first change
// of each gives it a record of its own.
Signal_Data scalarZero()
{
    // The kind is the only thing set here; the constructor copies this one record into the
    // default, current, minimum and maximum values.
    Signal_Data record;
    record.setKind(Signal_Data::Kind_scalar);
    return record;
}

// One row of the property table that every signal starts with.
struct PropertyRow
{
    // Also the key that getKavrioProperty and setKavrioProperty compare with, so a row renamed
    // here needs the same change in both.
    QString name;
    KavrioProperty::InputType inputType = KavrioProperty::InputType_lineEdit;
    bool enabled = true;
    QString defaultValue;
    bool mandatory = false;
    bool omitIfDefault = false;
    QString doc;
    // When false, the constructor marks the property as not writable. setKavrioProperty does not
    // look at this flag, so a property that must refuse a change needs its own branch there, as
    // "type" has.
    bool writable = true;
    // Selects cdata storage for the property; the rows with free text, "title" and "user-data",
    // set it.
    bool cdata = false;
    // Shown and read as "0x…" hexadecimal (formatString) when set.
    bool hexFormat = false;
    QString formatString;
    // Shared by the rows of every signal; never deleted.
    QValidator* validator = nullptr;
    // Choices for a combo box row. While the map is empty the constructor sets no options.
    QMap<QString, QVariant> options;
    // First version that supports the property. The constructor passes a version range on only if
    // this one is defined, so most rows leave it alone.
    Version supportedFrom{-1, 0, 0};
};

// Fills the columns that every row states. The rest (validator, options, format, cdata, version,
// writable) keep the defaults of PropertyRow until the caller changes them on the returned row.
PropertyRow makeRow(const char* name, KavrioProperty::InputType inputType, bool enabled, const char* defaultValue,
                    bool mandatory, bool omitIfDefault, QString doc)
{
    PropertyRow made;
    made.name = QString::fromLatin1(name);
    made.inputType = inputType;
    made.enabled = enabled;
    made.defaultValue = QString::fromLatin1(defaultValue);
    made.mandatory = mandatory;
    made.omitIfDefault = omitIfDefault;
    made.doc = std::move(doc);
    return made;
}

// The table is the same for every signal, and a project makes thousands of
// them: its texts, choices and validators are made once, on first use, and
// every signal's properties share them (a validator is only read).
const std::vector<PropertyRow>& propertyRows()
{
    // A function-local static is initialised once, even if several threads arrive together, and
    // the returned reference stays valid until the program shuts down. The rows must not be
    // changed after that, since all signals build their properties from them.
    static const std::vector<PropertyRow> rows = [] {
        using IT = KavrioProperty;
        using RV = KavrioProperty_RegexValidator;
        // Held here for the life of the program.
        static QValidator* const nameCheck = new RV(RV::Pattern_name);
        static QValidator* const unitCheck = new RV(RV::Pattern_unit);
        static QValidator* const numberCheck = new RV(RV::Pattern_hexOrDecimal);
        std::vector<PropertyRow> table;

        PropertyRow name = makeRow("name", IT::InputType_lineEdit, true, "", false, true,
                                   QStringLiteral("Signal name. Case sensitive"));
        name.validator = nameCheck;
        table.push_back(name);

        PropertyRow type =
            makeRow("type", IT::InputType_lineEdit, true, "", true, true, QStringLiteral("Signal type"));
        // The type follows from the object itself (getObjectType), so it can't be edited;
        // setKavrioProperty only logs an error for it.
        type.writable = false;
        table.push_back(type);

        PropertyRow unit =
            makeRow("unit", IT::InputType_lineEdit, false, "", false, true, QStringLiteral("Signal unit"));
        unit.validator = unitCheck;
        table.push_back(unit);

        table.push_back(makeRow("data-size", IT::InputType_lineEdit, false, "", false, true,
                                QStringLiteral("Signal size in bits")));

        PropertyRow offset =
            makeRow("offset", IT::InputType_lineEdit, true, "0", true, false,
                    QStringLiteral("Offset of the signal within the parent %1, %2 or %3")
                        .arg(QStringLiteral("signals"), QStringLiteral("group"), QStringLiteral("device")));
        // Base 16 with the "0x%1" pattern shows an offset of 32 as 0x20. For that reason
        // setKavrioProperty has to accept hexadecimal text for this property.
        offset.hexFormat = true;
        offset.formatString = QStringLiteral("0x%1");
        offset.validator = numberCheck;
        table.push_back(offset);

        PropertyRow access = makeRow(
            "access", IT::InputType_comboBox, true, "read-write", false, false,
            QStringLiteral("<ul><li>read: The signal can be displayed by a widget</li><li>write: The signal can be "
                           "modified by a the user through interaction with a widget</li><li>read-write: The signal "
                           "can be displayed and modified by a the user through interaction with a widget</li><li>"
                           "none: The signal can not be displayed nor modified by a the user through interaction "
                           "with a widget</li></ul>"));
        // These four texts are the ones setKavrioProperty translates into access bits and
        // getKavrioProperty translates back. A choice added only here would be stored as "none".
        access.options = KavrioProperty::optionsOf({QStringLiteral("none"), QStringLiteral("read-only"),
                                                    QStringLiteral("write-only"), QStringLiteral("read-write")});
        table.push_back(access);

        table.push_back(makeRow("default", IT::InputType_lineEdit, false, "0", false, false,
                                QStringLiteral("Signal default value")));
        table.push_back(
            makeRow("min", IT::InputType_lineEdit, false, "0", false, true, QStringLiteral("Signal minimum value")));
        table.push_back(
            makeRow("max", IT::InputType_lineEdit, false, "0", false, true, QStringLiteral("Signal maximum value")));
        table.push_back(makeRow("enum", IT::InputType_checkBox, false, "false", false, true,
                                QStringLiteral("If enabled, enumeration for the values can be defined")));
        table.push_back(makeRow("model-update-value-enabled", IT::InputType_checkBox, true, "false", false, true,
                                QStringLiteral("If enabled, value in Tree view is updated")));

        PropertyRow format =
            makeRow("format", IT::InputType_comboBox, false, "default", false, true,
                    QStringLiteral("Format for displaying the signal value<ul><li>%1: Display as HEX</li><li>%2: "
                                   "Display as default</li></ul>")
                        .arg(QStringLiteral("hex"), QStringLiteral("default")));
        // Only "hex" is recognised when the property is set; any other text selects the default
        // display.
        format.options = KavrioProperty::optionsOf({QStringLiteral("hex"), QStringLiteral("default")});
        table.push_back(format);

        PropertyRow title =
            makeRow("title", IT::InputType_lineEdit, true, "", false, true, QStringLiteral("Signal title"));
        title.cdata = true;
        table.push_back(title);

        PropertyRow userData =
            makeRow("user-data", IT::InputType_lineEdit, true, "", false, true,
                    QStringLiteral("Stores a value as Variant type. The value can be used to store user data."));
        userData.supportedFrom = Version(2, 19, 0);
        userData.cdata = true;
        table.push_back(userData);

        // An action in the form of a property: no field stores it, and setting it makes
        // setKavrioProperty ask the producers for a fresh value.
        PropertyRow getRequest =
            makeRow("send-get-request", IT::InputType_checkBox, true, "false", false, true,
                    QStringLiteral("Triggers a get request when this property is set. The value passed is ignored"));
        getRequest.supportedFrom = Version(2, 17, 0);
        table.push_back(getRequest);
        return table;
    }();
    return rows;
}

} // namespace

// Entry i has its lowest i + 1 bits set, so a value of n bits is masked with bitmask[n - 1]: 8
// bits use bitmask[7], which is 0xFF. Valid widths are 1 to 64; a width of 0 has no entry and must
// be handled before indexing.
const quint64 DataItem::bitmask[64] = {
    0x0000000000000001ULL, 0x0000000000000003ULL,
    0x0000000000000007ULL, 0x000000000000000FULL,
    0x000000000000001FULL, 0x000000000000003FULL,
    0x000000000000007FULL, 0x00000000000000FFULL,
    0x00000000000001FFULL, 0x00000000000003FFULL,
    0x00000000000007FFULL, 0x0000000000000FFFULL,
    0x0000000000001FFFULL, 0x0000000000003FFFULL,
    0x0000000000007FFFULL, 0x000000000000FFFFULL,
    0x000000000001FFFFULL, 0x000000000003FFFFULL,
    0x000000000007FFFFULL, 0x00000000000FFFFFULL,
    0x00000000001FFFFFULL, 0x00000000003FFFFFULL,
    0x00000000007FFFFFULL, 0x0000000000FFFFFFULL,
    0x0000000001FFFFFFULL, 0x0000000003FFFFFFULL,
    0x0000000007FFFFFFULL, 0x000000000FFFFFFFULL,
    0x000000001FFFFFFFULL, 0x000000003FFFFFFFULL,
    0x000000007FFFFFFFULL, 0x00000000FFFFFFFFULL,
    0x00000001FFFFFFFFULL, 0x00000003FFFFFFFFULL,
    0x00000007FFFFFFFFULL, 0x0000000FFFFFFFFFULL,
    0x0000001FFFFFFFFFULL, 0x0000003FFFFFFFFFULL,
    0x0000007FFFFFFFFFULL, 0x000000FFFFFFFFFFULL,
    0x000001FFFFFFFFFFULL, 0x000003FFFFFFFFFFULL,
    0x000007FFFFFFFFFFULL, 0x00000FFFFFFFFFFFULL,
    0x00001FFFFFFFFFFFULL, 0x00003FFFFFFFFFFFULL,
    0x00007FFFFFFFFFFFULL, 0x0000FFFFFFFFFFFFULL,
    0x0001FFFFFFFFFFFFULL, 0x0003FFFFFFFFFFFFULL,
    0x0007FFFFFFFFFFFFULL, 0x000FFFFFFFFFFFFFULL,
    0x001FFFFFFFFFFFFFULL, 0x003FFFFFFFFFFFFFULL,
    0x007FFFFFFFFFFFFFULL, 0x00FFFFFFFFFFFFFFULL,
    0x01FFFFFFFFFFFFFFULL, 0x03FFFFFFFFFFFFFFULL,
    0x07FFFFFFFFFFFFFFULL, 0x0FFFFFFFFFFFFFFFULL,
    0x1FFFFFFFFFFFFFFFULL, 0x3FFFFFFFFFFFFFFFULL,
    0x7FFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL
};

// Delegates with the element name "var", for signals that need no element name of their own.
DataItem::DataItem(QString typeName, TypeId typeId, unsigned int bits, bool container)
    : DataItem(QStringLiteral("var"), std::move(typeName), typeId, bits, container)
{
}

// Builds the value records and one KavrioProperty for each table row, in table order. The three
// other records are copied from defaultValue, and members are initialised in the order the class
// declares them, so defaultValue must stay declared before them.
DataItem::DataItem(QString elementName, QString typeName, TypeId typeId, unsigned int bits, bool container)
    : AbstractTreeItemQObject(std::move(elementName), std::move(typeName), container)
    , dataSize(bits)
    , defaultValue(scalarZero())
    , currentValue(defaultValue)
    , minValue(defaultValue)
    , maxValue(defaultValue)
    , typeId(typeId)
{
    for (const PropertyRow& row : propertyRows()) {
        auto* property = new KavrioProperty(row.name, row.inputType, row.enabled, row.defaultValue, row.mandatory,
                                            row.omitIfDefault);
        property->setDoc(row.doc);
        if (!row.writable)
            property->setWritable(false);
        if (row.hexFormat)
            property->setFormatAsUint(16, row.formatString, 0, QLatin1Char(' '));
        // The validator belongs to the table and is shared by all signals, hence the shared
        // setter: a property must not delete it.
        if (row.validator)
            property->setSharedValidator(row.validator);
        if (!row.options.isEmpty())
            property->setOptions(row.options);
        if (row.cdata)
            property->setStorageType(KavrioProperty::StorageType_cdata);
        // Only the lower end of the range comes from the row.
        if (!row.supportedFrom.isUndefined())
            property->setSupportedVersion(row.supportedFrom, Version(-1, 0, 0));
        appendProperty(property);
    }
    // The "user-data" row's default: an empty text.
    userData = QVariant(QStringLiteral(""));
}

DataItem::~DataItem()
{
    // Items leave their parent before they are deleted (the tree's rule), so
    // only the own subtree and the ports are left to release here.
    deleteTreeItemChilds();
    disconnectRecursive();
    // A signal that never joined a tree was never disconnected by it.
    disconnectAllPorts();
}

// --- Typed operations with a common base ------------------------------------------

void DataItem::onImportPropertyDone()
{
    // importedName matters only while an import runs: acceptTreeItemParent uses it to refuse a
    // duplicate. Once it is empty that check lets the signal pass.
    importedName.clear();
    reloadPortOwners();
}

int DataItem::getAccess()
{
    return access;
}

// This implementation ignores the size, so setting "data-size" through it leaves dataSize at the
// value given to the constructor.
void DataItem::setDataSize(unsigned int) {}

// Adds up the offsets from this signal to the root on each call, so moving a parent moves all its
// descendants at once. For example, offset 0x4 in a group at 0x20 in a device at 0x1000 gives
// 0x1024.
quint64 DataItem::address()
{
    // Wraps in 64 bits like the target's address arithmetic.
    return parentSignal ? offset + parentSignal->address() : offset;
}

quint64 DataItem::lastAddress()
{
    // Here a signal occupies a single address, so its last address is its first. A container's
    // extent can be worked out with lastAddressOfChildren.
    return address();
}

// --- Match events ---------------------------------------------------------------------

void DataItem::setMatchEvent(unsigned long long value, QString actions)
{
    // The table reports whether it changed, and listeners hear of it only then; the two unset
    // methods below follow the same rule.
    if (matchEvents.set(value, actions))
        emit actionUpdated(this);
}

void DataItem::unsetMatchEvent(unsigned long long value)
{
    if (matchEvents.unset(value))
        emit actionUpdated(this);
}

void DataItem::unsetMatchEvents()
{
    if (matchEvents.clear())
        emit actionUpdated(this);
}

// Runs on every scalar write: without actions it costs one test.
void DataItem::checkMatchEvent(quint64 value)
{
    if (matchEvents.isEmpty())
        return;
    // A value without actions gives null, and the write then ends here without any notification.
    const MatchEventTable::ActionList* actions = matchEvents.find(value);
    if (!actions)
        return;
    // The receivers run the actions: they may change the table, or delete
    // this signal with it. The walk goes on as long as this value keeps the
    // very actions it started with; a change of other values leaves them in
    // place and does not stop it.
    const LifeGuard self(anchor);
    // The stamp identifies the action list of this one value. Comparing it after each call shows
    // whether the list behind the actions pointer is still the one the loop began with.
    const quint64 stamp = matchEvents.stampOf(value);
    for (size_t i = 0; i < actions->size(); ++i) {
        const MatchEventAction& action = *(*actions)[i];
        switch (action.kind) {
        case MatchEventAction::Kind_showConnectionUi:
            emit matchEventShowConnectionUi();
            break;
        case MatchEventAction::Kind_resetGui:
            emit matchEventResetGui();
            break;
        case MatchEventAction::Kind_script:
            emit matchEventScript(action.scriptPath);
            break;
        case MatchEventAction::Kind_guiById:
            emit matchEventGuiById(action.idPattern, action.property, action.value);
            break;
        case MatchEventAction::Kind_none:
            // Nothing was emitted for this kind, so nothing can have changed and the check after
            // the switch is not needed.
            continue;
        }
        // The guard is asked first, because matchEvents is a member and may be read only while the
        // signal lives. After a deletion or a changed stamp the actions pointer must not be used
        // again, so the loop ends.
        if (!self.alive() || matchEvents.stampOf(value) != stamp)
            return;
    }
}

QString DataItem::matchEventList() const
{
    return matchEvents.toString();
}

QString DataItem::getDocPath() const
{
    // The ":/" prefix addresses the Qt resources built into the program, with one document for
    // each object type.
    return QStringLiteral(":/signals/%1").arg(getObjectType());
}

QString DataItem::getObjectGroup()
{
    return QStringLiteral("Signal");
}

QVariant DataItem::getModelValue()
{
    return modelValue;
}

DataItem* DataItem::findByAddress(unsigned int)
{
    // No search below this signal. A leaf needs none, because findByAddressIn compares a leaf's
    // address itself and descends only into containers.
    return nullptr;
}

// Searches one level of children and descends into the first container whose range covers the
// address. With a container from 0x100 to 0x10C, address 0x104 is passed on to that container, and
// its answer is final: later siblings are not tried even if it finds nothing. A leaf matches only
// on its exact address.
DataItem* DataItem::findByAddressIn(const QList<DataItem*>& children, unsigned int address)
{
    // Child addresses have 64 bits while the wanted one has 32. Comparing in 64 bits keeps a child
    // at 0x100000004 from being taken for address 4.
    constexpr quint64 largest32 = 0xFFFFFFFFu;
    for (DataItem* child : children) {
        if (child->typeId & TypeMask_containers) {
            const quint64 first = child->address();
            if (first > largest32 || first > address)
                continue;
            const quint64 last = child->lastAddress();
            if (last > largest32 || last >= address)
                return child->findByAddress(address);
        } else if (child->typeId & TypeMask_leaves) {
            const quint64 at = child->address();
            if (at <= largest32 && at == address)
                return child;
        }
    }
    return nullptr;
}

// Asks only the child with the largest offset for its last address: with offsets 0, 8 and 4 that
// is the child at 8. If two share the largest offset the earlier one counts, and an empty list
// gives 0.
quint64 DataItem::lastAddressOfChildren(const QList<DataItem*>& children)
{
    DataItem* furthest = nullptr;
    quint64 furthestOffset = 0;
    for (DataItem* child : children) {
        if (child->offset > furthestOffset) {
            furthest = child;
            furthestOffset = child->offset;
        }
    }
    return furthest ? furthest->lastAddress() : 0;
}

// --- Properties ----------------------------------------------------------------------

QVariant DataItem::getKavrioProperty(QString propertyName) const
{
    if (propertyName == QLatin1String("name"))
        return name;
    if (propertyName == QLatin1String("title"))
        return title;
    if (propertyName == QLatin1String("user-data"))
        return userData;
    if (propertyName == QLatin1String("type"))
        return getObjectType();
    if (propertyName == QLatin1String("data-size"))
        return QVariant(dataSize);
    // The typed getters for minimum, maximum and default are not const, so this const method has
    // to cast to reach them.
    auto* self = const_cast<DataItem*>(this);
    if (propertyName == QLatin1String("min"))
        return self->getMinimum();
    if (propertyName == QLatin1String("max"))
        return self->getMaximum();
    if (propertyName == QLatin1String("default"))
        return self->getDefault();
    if (propertyName == QLatin1String("enum"))
        return QVariant(hasEnumeration);
    if (propertyName == QLatin1String("unit"))
        return unit;
    if (propertyName == QLatin1String("offset"))
        return QVariant(qulonglong(offset));
    if (propertyName == QLatin1String("access")) {
        // Bit 0 stands for reading and bit 1 for writing, so 3 is both and 0 is neither. The mask
        // ignores any higher bits.
        switch (access & 3) {
        case 1:
            return QStringLiteral("read-only");
        case 2:
            return QStringLiteral("write-only");
        case 3:
            return QStringLiteral("read-write");
        default:
            return QStringLiteral("none");
        }
    }
    if (propertyName == QLatin1String("format"))
        return format == 1 ? QStringLiteral("hex") : QStringLiteral("default");
    if (propertyName == QLatin1String("model-update-value-enabled"))
        return QVariant(updateModelValueEnabled);
    // An unknown name gives an invalid QVariant, and so does "send-get-request", which has no
    // stored value.
    return QVariant();
}

QVariant DataItem::setKavrioProperty(QString propertyName, QVariant value)
{
    // Setting the present value again changes nothing and notifies nobody. "send-get-request"
    // reads as an invalid QVariant, so setting it to true gets past this test each time and is not
    // swallowed as a repeat.
    if (getKavrioProperty(propertyName) == value)
        return value;
    // A rename asks owners to disconnect and connect again, an access change
    // asks for new automatic connections, and every change reloads the
    // owners: any of them may delete this signal.
    const LifeGuard self(anchor);

    if (propertyName == QLatin1String("name")) {
        const QString newName = value.toString();
        // Names need to be unique only among the children of one parent, because the unique id of
        // a signal is its name. A signal without a parent signal can take any name.
        AbstractTreeItem* sibling = parentSignal ? parentSignal->findTreeItemChildByUniqueId(newName) : nullptr;
        if (sibling) {
            logCritical(QStringLiteral("A signal with the same name already exists (%1)")
                            .arg(sibling->getTreeItemScopePath()));
        } else {
            // Owners bound to the old name connect again by the new one.
            disconnectAllPorts();
            name = newName;
            // Must follow the assignment, since getTreeItemUniqueId returns the name; the map
            // signal after it likewise lets receivers see the new name.
            notifyTreeItemUniqueIdChanged();
            emit map(this);
        }
    } else if (propertyName == QLatin1String("title")) {
        title = value.toString();
    } else if (propertyName == QLatin1String("user-data")) {
        // Stored as text whatever type came in, so the number 5 is kept as "5".
        userData = QVariant(value.toString());
    } else if (propertyName == QLatin1String("type")) {
        logCritical(QStringLiteral("Error type can't be set, object should replaced by proper typed object"));
    } else if (propertyName == QLatin1String("data-size")) {
        setDataSize(unsigned(value.toInt()));
    } else if (propertyName == QLatin1String("min")) {
        setMinimum(value.toString());
    } else if (propertyName == QLatin1String("max")) {
        setMaximum(value.toString());
    } else if (propertyName == QLatin1String("default")) {
        setDefault(value.toString());
    } else if (propertyName == QLatin1String("enum")) {
        hasEnumeration = value.toBool();
    } else if (propertyName == QLatin1String("unit")) {
        unit = value.toString();
    } else if (propertyName == QLatin1String("offset")) {
        // Files and scripts give text, which may be hexadecimal like the
        // editor shows it; reading "0x20" as a plain number would give 0.
        if (value.userType() == QMetaType::QString) {
            bool ok = false;
            const QString text = value.toString();
            offset = stringToUint(text, &ok);
            if (!ok)
                logWarning(QStringLiteral("Offset '%1' of signal '%2' is not a number, 0 is used")
                               .arg(text, getTreeItemScopePath()));
        } else {
            offset = quint64(value.toULongLong());
        }
    } else if (propertyName == QLatin1String("access")) {
        const QString text = value.toString();
        if (text == QLatin1String("read-write"))
            access = 3;
        else if (text == QLatin1String("read-only"))
            access = 1;
        else if (text == QLatin1String("write-only"))
            access = 2;
        else
            access = 0;
        // Automatic connections depend on the access bits, so they are requested again after the
        // bits have changed. A parent that holds a value of its own is announced as well as this
        // signal.
        emit updateAutoConnect(this);
        if (parentSignal && parentSignal->hasValue)
            emit updateAutoConnect(parentSignal);
    } else if (propertyName == QLatin1String("format")) {
        format = value.toString() == QLatin1String("hex") ? 1 : 0;
    } else if (propertyName == QLatin1String("model-update-value-enabled")) {
        updateModelValueEnabled = value.toBool();
    } else if (propertyName == QLatin1String("send-get-request")) {
        // The value passed in plays no part, and without a producer that supports auto-get nothing
        // is sent.
        if (hasAutoGet())
            sendGetRequest();
    }

    // No member may be touched before this test, as the branches above can end with the signal
    // deleted. The invalid QVariant returned then takes nothing from the object.
    if (!self.alive())
        return QVariant();
    reloadPortOwners();
    if (!self.alive())
        return QVariant();
    raiseDataChanged();
    if (!self.alive())
        return QVariant();
    // Returns what is stored now, not what was asked for: after a refused duplicate name the
    // caller gets the old name back.
    return getKavrioProperty(propertyName);
}

// --- Child list --------------------------------------------------------------------------

bool DataItem::acceptTreeItemParent(AbstractTreeItem* parent) const
{
    // Refuses a parent that already has a child with the name being imported. With no import name
    // or no parent there is nothing to compare, and the signal is accepted.
    if (importedName.isEmpty() || !parent)
        return true;
    const AbstractTreeItem* sibling = parent->findTreeItemChildByUniqueId(importedName);
    if (!sibling)
        return true;
    logCritical(QStringLiteral("A signal with the same name already exists (%1)").arg(sibling->getTreeItemScopePath()));
    return false;
}

bool DataItem::hasTreeItemChilds() const
{
    return !childSignals.isEmpty();
}

int DataItem::getTreeItemChildCount() const
{
    return childSignals.size();
}

DataItem* DataItem::getTreeItemChildAt(int index) const
{
    // QList::at needs an index from 0 to getTreeItemChildCount() - 1; there is no fallback for
    // other values.
    return childSignals.at(index);
}

int DataItem::indexOfTreeItemChild(AbstractTreeItem* item) const
{
    auto* signal = dynamic_cast<DataItem*>(item);
    // -1 stands both for an item that is no signal and for a signal that is not a child here.
    return signal ? childSignals.indexOf(signal) : -1;
}

DataItem* DataItem::findTreeItemByShortId(QString id) const
{
    return dynamic_cast<DataItem*>(AbstractTreeItem::findTreeItemByShortId(std::move(id)));
}

QString DataItem::getTreeItemUniqueId() const
{
    return name;
}

QString DataItem::getCaptionText() const
{
    return name;
}

// Narrows the copy made by the tree's clone to a signal. A copy of another kind is deleted here so
// that it does not leak, and the caller gets null.
DataItem* DataItem::clone()
{
    AbstractTreeItem* copy = AbstractTreeItem::clone();
    auto* signal = dynamic_cast<DataItem*>(copy);
    if (!signal)
        delete copy;
    return signal;
}

// Only places the signal in the list; the parent link is set separately by setTreeItemParentValue.
// An item that is not a signal is refused with false.
bool DataItem::insertTreeItemChild(int index, AbstractTreeItem* item)
{
    auto* signal = dynamic_cast<DataItem*>(item);
    if (!signal)
        return false;
    // A negative index appends, as it does for imports.
    childSignals.insert(index < 0 ? childSignals.size() : qMin(index, childSignals.size()), signal);
    return true;
}

bool DataItem::containsTreeItemChild(AbstractTreeItem* item) const
{
    auto* signal = dynamic_cast<DataItem*>(item);
    if (!signal)
        return false;
    // Children leave last first when a whole tree goes: the last place is
    // asked before the list is searched from its start.
    return (!childSignals.isEmpty() && childSignals.constLast() == signal) || childSignals.contains(signal);
}

// Takes the child out of the list without deleting it or changing its parent link. Testing the
// last place first saves a search when children are removed from the end.
void DataItem::removeOneTreeItemChild(AbstractTreeItem* item)
{
    auto* signal = dynamic_cast<DataItem*>(item);
    if (!signal)
        return;
    if (!childSignals.isEmpty() && childSignals.constLast() == signal)
        childSignals.removeLast();
    else
        childSignals.removeOne(signal);
}

void DataItem::setTreeItemParentValue(AbstractTreeItem* parent)
{
    // A parent that is not a signal becomes null. The signal then acts as the top of its chain:
    // address() stops here and renaming looks for no siblings.
    parentSignal = dynamic_cast<DataItem*>(parent);
}

void DataItem::connectToAll() {}

void DataItem::disconnectFromAll()
{
    // Editing ends and the match events are cleared before the Qt connections are cut, so
    // listeners still receive the actionUpdated that clearing may emit. The last call removes all
    // connections from this object's signals; those where it is the receiver stay.
    notifyStopEditProperty();
    unsetMatchEvents();
    disconnectAllPorts();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

// --- Look-ups --------------------------------------------------------------------------

quint64 DataItem::stringToUint(QString text, bool* ok)
{
    return NumberText::stringToUint(text, ok);
}

qint64 DataItem::stringToSint(QString text, bool* ok)
{
    return NumberText::stringToSint(text, ok);
}

// Splits a text of the form {first.second:third}. For example, {abc.name:foo[1]} gives "abc",
// "name" and "foo[1]". The first part may be empty and the third may be missing, as in {.name};
// the second needs at least one letter. A text that does not match in full sets all three to null
// strings.
void DataItem::extractSignature(QString text, QString& first, QString& second, QString& third)
{
    static const QRegularExpression signature(
        QStringLiteral(R"(^\{([a-zA-Z0-9]*)\.([a-zA-Z]+)(?::([0-9a-zA-Z\[\]]+))?\}$)"));
    const QRegularExpressionMatch match = signature.match(text);
    if (!match.hasMatch()) {
        first = QString();
        second = QString();
        third = QString();
        return;
    }
    first = match.captured(1);
    second = match.captured(2);
    // A group that took no part in the match starts at -1, which tells a missing third part from
    // one that was captured.
    third = match.capturedStart(3) >= 0 ? match.captured(3) : QString();
}

void DataItem::setOffset(quint64 newOffset)
{
    // Sets the field alone. Unlike a change through setKavrioProperty, it neither reloads the port
    // owners nor raises a data change.
    offset = newOffset;
}

void DataItem::setUniqueProducer(Signal_PortOwner* owner)
{
    // Warns only if one producer takes the place of another; passing null clears the entry
    // silently.
    if (uniqueProducer && owner)
        logWarning(QStringLiteral("Replacing unique data producer on signal %1").arg(getTreeItemScopePath()));
    uniqueProducer = owner;
}

// The search begins with this signal itself, so it can return the caller's own object, and it
// needs the exact type name. Null means that no signal up to the root has that type.
DataItem* DataItem::findParentSignalOfType(QString typeName)
{
    if (getObjectType() == typeName)
        return this;
    return parentSignal ? parentSignal->findParentSignalOfType(typeName) : nullptr;
}

// Returns the first direct child that fits; deeper levels are not searched. A type of 0 accepts
// all types. Names are compared directly as text, while for other keys the child must have the
// property before its value is compared.
DataItem* DataItem::findBySignature(TypeId type, QString& key, QString& value)
{
    const bool byName = key == QLatin1String("name");
    const QVariant wanted(value);
    for (DataItem* child : qAsConst(childSignals)) {
        if (type != 0 && child->typeId != type)
            continue;
        if (byName) {
            if (child->name == value)
                return child;
        } else if (child->kavrioProperty(key) && child->getKavrioProperty(key) == wanted) {
            return child;
        }
    }
    return nullptr;
}

// Follows a dotted path of names, one level for each part: "a.b" is child b of child a. The path
// starts below this signal, so it must not contain this signal's own name. Empty parts are kept by
// the split, so "a..b" asks for a child without a name between the two.
DataItem* DataItem::findChildByPath(QString& path)
{
    DataItem* current = this;
    const QStringList parts = path.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        DataItem* next = nullptr;
        for (DataItem* child : qAsConst(current->childSignals)) {
            if (child->name == part) {
                next = child;
                break;
            }
        }
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

// Appends all descendants, each parent before its own children: A with child A1, then B, gives A,
// A1, B. The list is not cleared first, and this signal is not added.
void DataItem::allChilds(QList<DataItem*>& list)
{
    for (DataItem* child : qAsConst(childSignals)) {
        list.append(child);
        child->allChilds(list);
    }
}

// --- Ports ------------------------------------------------------------------------------

// The loops below call out to owners, which may connect, disconnect and
// delete ports and delete signals, this one included. Each walks a snapshot
// of its list, skips what left the live list, and ends as soon as a call
// returns with this signal gone.

void DataItem::updateOwners()
{
    const LifeGuard self(anchor);
    // The copy shares its data with the live list until that list changes, so a snapshot costs
    // little when no port comes or goes.
    const QList<Signal_PortIn*> ports = consumerPorts;
    for (Signal_PortIn* port : ports) {
        // Must come before the port is used: an owner called earlier in the walk may have deleted
        // it, which leaves a dangling pointer in the snapshot.
        if (!isStillListed(consumerPorts, ports, port))
            continue;
        port->updateOwner();
        if (!self.alive())
            return;
    }
    const QList<DataItem*> children = childSignals;
    for (DataItem* child : children) {
        if (!isStillListed(childSignals, children, child))
            continue;
        child->updateOwners();
        if (!self.alive())
            return;
    }
}

void DataItem::reloadPortOwners()
{
    const LifeGuard self(anchor);
    const QList<Signal_PortOut*> producers = producerPorts;
    for (Signal_PortOut* port : producers) {
        if (!isStillListed(producerPorts, producers, port))
            continue;
        port->getOwner()->reload();
        if (!self.alive())
            return;
    }
    // Taken only after the producers have reloaded, so it reflects the consumers that their reload
    // connected or removed.
    const QList<Signal_PortIn*> consumers = consumerPorts;
    for (Signal_PortIn* port : consumers) {
        if (!isStillListed(consumerPorts, consumers, port))
            continue;
        port->getOwner()->reload();
        if (!self.alive())
            return;
    }
}

// Restores the default from the top down: first the own value, then consumers, producers and
// children, so a port that reads the signal during its reset finds the default already in place. A
// register returns before all of this, so its ports are not reset either.
void DataItem::reset()
{
    // A register and its fields keep their values: they mirror the target.
    if (typeId == TypeId_register)
        return;
    const LifeGuard self(anchor);
    currentValue = defaultValue;
    // The tree's displayed value follows only if model updates are enabled; currentValue is reset
    // in both cases.
    if (updateModelValueEnabled) {
        modelValue = getDefault();
        raiseValueChanged();
        if (!self.alive())
            return;
    }
    const QList<Signal_PortIn*> consumers = consumerPorts;
    for (Signal_PortIn* port : consumers) {
        if (!isStillListed(consumerPorts, consumers, port))
            continue;
        port->reset();
        if (!self.alive())
            return;
    }
    const QList<Signal_PortOut*> producers = producerPorts;
    for (Signal_PortOut* port : producers) {
        if (!isStillListed(producerPorts, producers, port))
            continue;
        port->reset();
        if (!self.alive())
            return;
    }
    const QList<DataItem*> children = childSignals;
    for (DataItem* child : children) {
        if (!isStillListed(childSignals, children, child))
            continue;
        child->reset();
        if (!self.alive())
            return;
    }
}

void DataItem::disconnectAllPorts()
{
    // Each pass shortens a list: a port the owner leaves listed (whatever it
    // answers) is dropped here, so an owner cannot keep the loop going.
    while (!producerPorts.isEmpty()) {
        Signal_PortOut* port = producerPorts.last();
        const bool disconnected = port->getOwner()->disconnectOutput(this);
        // Normally the owner has already taken the port off the list and nothing is removed here.
        // A count above zero means it was left behind and still has to be detached from this
        // signal.
        const bool stillListed = producerPorts.removeAll(port) > 0;
        // stillListed is tested first because a port that the owner has removed may be deleted
        // already and must not be read.
        if (stillListed && port->getSignal() == this) {
            // The producer entry has to go along with its port, or it would keep naming an owner
            // that is no longer connected.
            if (uniqueProducer == port->getOwner())
                uniqueProducer = nullptr;
            static_cast<Signal_Port*>(port)->forgetSignal();
        }
        if (!disconnected || stillListed)
            logCritical(QStringLiteral("Removing input port failed for %1").arg(getTreeItemScopePath()));
    }
    while (!consumerPorts.isEmpty()) {
        Signal_PortIn* port = consumerPorts.last();
        const bool disconnected = port->getOwner()->disconnectInput(this);
        const bool stillListed = consumerPorts.removeAll(port) > 0;
        if (stillListed && port->getSignal() == this)
            static_cast<Signal_Port*>(port)->forgetSignal();
        if (!disconnected || stillListed)
            logCritical(QStringLiteral("Removing output port failed for %1").arg(getTreeItemScopePath()));
    }
}

void DataItem::setUpdateModelValueEnableRecursive(bool enabled)
{
    // Goes through the property so that each changed signal also reloads its owners and raises a
    // data change. A signal that already has the value returns early there, but its children are
    // still visited.
    setKavrioProperty(QStringLiteral("model-update-value-enabled"), enabled);
    for (DataItem* child : qAsConst(childSignals))
        child->setUpdateModelValueEnableRecursive(enabled);
}

// Sends the data back to the producers only; consumers and child signals are not involved. The
// overload for bytes works in the same way.
void DataItem::echo(Signal_Data& data)
{
    const LifeGuard self(anchor);
    const QList<Signal_PortOut*> ports = producerPorts;
    for (Signal_PortOut* port : ports) {
        if (!isStillListed(producerPorts, ports, port))
            continue;
        port->echo(data);
        if (!self.alive())
            return;
    }
}

void DataItem::echo(QByteArray& bytes)
{
    const LifeGuard self(anchor);
    const QList<Signal_PortOut*> ports = producerPorts;
    for (Signal_PortOut* port : ports) {
        if (!isStillListed(producerPorts, ports, port))
            continue;
        port->echo(bytes);
        if (!self.alive())
            return;
    }
}

// --- Auto-get -------------------------------------------------------------------------

bool DataItem::hasAutoGet()
{
    for (Signal_PortOut* port : qAsConst(producerPorts))
        if (port->hasAutoGet())
            return true;
    return false;
}

bool DataItem::isAutoGetEnabled()
{
    int withAutoGet = 0;
    int enabled = 0;
    for (Signal_PortOut* port : qAsConst(producerPorts)) {
        if (!port->hasAutoGet())
            continue;
        ++withAutoGet;
        if (port->isAutoGetEnabled())
            ++enabled;
    }
    // True only if at least one producer supports auto-get and all that support it have it
    // enabled. With two such ports and one enabled, 2 differs from 1 and the answer is false;
    // without any, the first test makes it false.
    return withAutoGet != 0 && withAutoGet == enabled;
}

bool DataItem::setAutoGetEnabled(bool enabled)
{
    bool result = true;
    const QList<Signal_PortOut*> ports = producerPorts;
    for (Signal_PortOut* port : ports)
        if (port->hasAutoGet())
            result = port->setAutoGetEnabled(enabled) && result;
    return result;
}

bool DataItem::sendGetRequest()
{
    bool result = true;
    const QList<Signal_PortOut*> ports = producerPorts;
    for (Signal_PortOut* port : ports)
        if (port->hasAutoGet())
            result = port->sendGetRequest() && result;
    return result;
}

// --- State text ------------------------------------------------------------------------

QString DataItem::getState() const
{
    return QStringLiteral("<h3>Enum values</h3>") + enumeration.toString() + QStringLiteral("<h3>Match events</h3>")
           + matchEventList() + QStringLiteral("<h3>Connections</h3>") + portList() + AbstractTreeItem::getState();
}

QString DataItem::portList() const
{
    QStringList lines;
    // Directions are named from the signal's side: a producer's out port brings data in, and a
    // consumer's in port takes data out.
    for (const Signal_PortOut* port : producerPorts)
        lines << QStringLiteral("In: %1").arg(port->getOwner()->name());
    for (const Signal_PortIn* port : consumerPorts)
        lines << QStringLiteral("Out: %1").arg(port->getOwner()->name());
    return lines.join(QStringLiteral("<br/>"));
}

AbstractTreeItemExportFilter* DataItem::createExportFilter()
{
    // Each call makes a new filter that refers back to this signal, so the filter can follow the
    // signal's own dataSizeExported setting.
    return new DataItem_ExportFilter(this);
}

// --- Export filter ----------------------------------------------------------------------

DataItem_ExportFilter::DataItem_ExportFilter(DataItem* signal)
    : signal(signal)
{
}

DataItem_ExportFilter::~DataItem_ExportFilter() = default;

bool DataItem_ExportFilter::isPropertyExported(QString propertyName)
{
    // This property triggers a request and holds no value, so there is nothing to write out.
    if (propertyName == QLatin1String("send-get-request"))
        return false;
    if (propertyName == QLatin1String("data-size"))
        return signal && signal->dataSizeExported;
    return true;
}
