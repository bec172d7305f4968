/*
 * Turns the text properties of a data element into what decoding needs: an expression anchored at
 * the start of the line, the bindings that lead to the signal, and the number of the group that
 * holds the value. A change to any of these texts except info, the end of a property import, or a
 * request from the target leads to importProperties, which rebuilds all the results from scratch.
 * The getters then expose them, with isValid telling whether the last rebuild passed its checks.
 */
#include "PProtocol_Generic_TargetData.h"

#include "KavrioProperty.h"
#include "PProtocol_Generic_Core.h"
#include "PProtocol_Generic_Doc.h"

#include <QStringList>
#include <QtDebug>

namespace {

// The name must equal the one tested in setKavrioProperty and getKavrioProperty, otherwise the row
// would neither store nor show its text.
KavrioProperty* makeProperty(const char* name, bool required, const QString& doc)
{
    auto* property =
        new KavrioProperty(QString::fromLatin1(name), KavrioProperty::InputType_lineEdit, true, QString(), required, true);
    property->setDoc(doc);
    return property;
}

} // namespace

PProtocol_Generic_TargetData::PProtocol_Generic_TargetData()
    : PProtocol_Generic_Item(QStringLiteral("data"), false)
{
    appendProperty(makeProperty(
        "receive", true,
        QStringLiteral("Regex matched against the received data. Parenthesis groups can be defined to extract "
                       "information from the stream.<br/>The regex should not include the eol string<br/>The 1st "
                       "parenthesis group corresonds to the 1st variable item, the 2nd to the second variable item, ...")));
    appendProperty(makeProperty(
        "var", true,
        QStringLiteral("Identifier list for the variable items defined by '%1'.<br/>The order and the number of "
                       "identifiers must match the one defined by %1.The identifier names must match the one used in %2 "
                       "and also define {:value}The items are comma separated.<br/>")
            .arg(QStringLiteral("receive"), QStringLiteral("signal"))));
    appendProperty(makeProperty(
        "signal", true,
        PProtocol_Generic_Doc::withTypeNames(QStringLiteral(
            "Absolute path of the signal for which the value must be set<br/>The path separator is the backslash "
            "'\\'.<br/>Each item in the path must have the format <b>{[signal type].[signal property]:[value]}</b>. "
            "Where:<ul><li>[signal type] is the signal type name (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, "
            "%13, %14, %15). The [signal type] is optional, and if omitted it will match any signal type.<br/></li><li>"
            "The [signal property] is the name of the signal property to match the [value] against if defined, or the "
            "variable item from the received data.</li><li>[value] is the forced value. If [value] is omitted, the "
            "preceding colon ':' must be omitted too</li></ul>"))));
    appendProperty(makeProperty(
        "set", true,
        QStringLiteral("Template in where {:value} is replaced by the incomming value before setting the signal")));
    appendProperty(makeProperty("info", false, QString()));
}

PProtocol_Generic_TargetData::~PProtocol_Generic_TargetData() = default;

QVariant PProtocol_Generic_TargetData::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    // Picks the member that the name stands for. An unknown name gives null: nothing is stored,
    // yet the change is still raised and an invalid QVariant returned.
    QString* field = name == QLatin1String("receive") ? &receive
                     : name == QLatin1String("var")   ? &var
                     : name == QLatin1String("signal") ? &signal
                     : name == QLatin1String("set")    ? &set
                     : name == QLatin1String("info")   ? &info
                                                       : nullptr;
    if (field) {
        *field = value.toString();
        // The info text takes no part in the expression or the bindings, so changing it needs no
        // rebuild.
        if (field != &info)
            importProperties();
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PProtocol_Generic_TargetData::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("receive"))
        return receive;
    if (name == QLatin1String("var"))
        return var;
    if (name == QLatin1String("signal"))
        return signal;
    if (name == QLatin1String("set"))
        return set;
    if (name == QLatin1String("info"))
        return info;
    return QVariant();
}

AbstractTreeItem* PProtocol_Generic_TargetData::createInstance()
{
    return new PProtocol_Generic_TargetData();
}

QString PProtocol_Generic_TargetData::getTreeItemUniqueId() const
{
    return QString();
}

QString PProtocol_Generic_TargetData::getCaptionText() const
{
    if (info.isEmpty())
        return receive;
    return QStringLiteral("%1 (%2)").arg(receive, info);
}

QString PProtocol_Generic_TargetData::getObjectGroup()
{
    return QStringLiteral("Data");
}

// The setters skip the rebuild during an import, so it is done once here; this relies on
// isImporting() being false by now.
void PProtocol_Generic_TargetData::onImportPropertyDone()
{
    importProperties();
}

void PProtocol_Generic_TargetData::importProperties()
{
    // Properties arrive one at a time during an import, and a half-filled set would raise false
    // warnings.
    if (isImporting())
        return;
    qInfo().noquote() << QStringLiteral("[1]Computing parameters for target '%1')").arg(receive);
    // Everything is reset before the first check, so an early return leaves no bindings or value
    // group from the previous texts.
    valid = true;
    bindings.clear();
    valueGroup = -1;

    // The eol is matched as it is, whatever expression characters it holds.
    const QByteArray eol = core ? core->getEol() : QByteArray();
    // Only the bytes before the first zero byte count as eol: the three bytes 0D 0A 00 give the
    // two characters "\r\n".
    const QString eolText = QString::fromUtf8(eol.constData(), int(qstrnlen(eol.constData(), uint(eol.size()))));
    // Neither the anchor nor the escaped eol adds a group, so group numbers stay those of the
    // receive text. With receive "OK(\d+)" and eol "\r\n", the line "OK12\r\n" matches and group 1
    // holds "12".
    receiveExpression.setPattern(QStringLiteral("^") + receive + QRegularExpression::escape(eolText));
    if (!receiveExpression.isValid()) {
        qWarning().noquote() << QStringLiteral("PProtocol_Generic_TargetData::importProperties: receive '%1' is no "
                                               "valid expression (%2), it decodes nothing")
                                    .arg(receive, receiveExpression.errorString());
        valid = false;
        return;
    }
    // Set up once here, not for every line.
    receiveExpression.optimize();

    // Items are later compared as whole texts without trimming, so a space after a comma makes an
    // item differ from its twin in the signal path.
    const QStringList varItems = var.split(QLatin1Char(','));
    const QStringList pathItems = signal.split(QLatin1Char('\\'));
    const int valueIndex = varItems.indexOf(QStringLiteral("{:value}"));
    // Group 0 is the whole match, so list positions shift by one: in "{register.address},{:value}"
    // the value has index 1 and group 2.
    valueGroup = valueIndex < 0 ? -1 : valueIndex + 1;
    bool dropped = false;
    for (const QString& item : pathItems) {
        QString type;
        Binding binding;
        DataItem::extractSignature(item, type, binding.property, binding.value);
        binding.typeId = core ? core->getDataTypeId(type) : DataItem::TypeId{};
        // The item's full text is looked up, braces included. With the var text
        // "{register.address},{:value}", the path item "{register.address}" gets group 1, while
        // "{container.name:Main}" is not found and gets -1, leaving its fixed value to be used.
        const int index = varItems.indexOf(item);
        binding.group = index < 0 ? -1 : index + 1;
        // An item with neither a group nor a fixed value could never be matched, so it is left
        // out; the others keep their path order.
        if (binding.group < 0 && binding.value.isEmpty()) {
            dropped = true;
            continue;
        }
        bindings.append(binding);
    }
    // A core can switch these checks off. The element then stays valid even with items dropped or
    // no bindings at all, so code that uses the bindings must allow for an empty list.
    const bool validates = !core || core->validatesTargetData();
    if (validates && (dropped || valueGroup == -1 || !set.contains(QStringLiteral("{:value}")))) {
        // The expression and the bindings stay filled after this failure, so only isValid() shows
        // it.
        valid = false;
        qWarning().noquote() << QStringLiteral("PProtocol_Generic_TargetData::importProperties: invalid target->data");
    }
}
