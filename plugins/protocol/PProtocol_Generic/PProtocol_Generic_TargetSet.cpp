/*
 * Adds the send-parent-value flag to the shared send template. Calls for that one property are
 * handled here and all other names go to the base class, which keeps the template text. A change
 * to either ends in rewire, because both are read when signals are wired.
 */
#include "PProtocol_Generic_TargetSet.h"

#include "KavrioProperty.h"

PProtocol_Generic_TargetSet::PProtocol_Generic_TargetSet()
    : PProtocol_Generic_TargetSend(QStringLiteral("set"))
{
    auto* parentValue = new KavrioProperty(QStringLiteral("send-parent-value"), KavrioProperty::InputType_checkBox, true,
                                           QStringLiteral("false"), false, false);
    parentValue->setDoc(QStringLiteral(
        "Specifies if the value of the parent signal should be send instead of the value of this signal.<br/>This can "
        "be used for example to send the register value instead of the bitfield value.<ul><li>false: send this signal "
        "value</li><li>true: send the parent signal value</li></ul>"));
    appendProperty(parentValue);
}

PProtocol_Generic_TargetSet::~PProtocol_Generic_TargetSet() = default;

QVariant PProtocol_Generic_TargetSet::setKavrioProperty(QString name, QVariant value)
{
    // The base compares, stores, rewires and raises the change itself, so returning at once avoids
    // doing any of it twice.
    if (name != QLatin1String("send-parent-value"))
        return PProtocol_Generic_TargetSend::setKavrioProperty(name, value);
    if (getKavrioProperty(name) == value)
        return value;
    // The port kind of a bitfield is chosen when the signals are wired.
    sendParentValue = value.toBool();
    // The flag must already be stored here, since the refresh reads it through isSendParentValue.
    rewire();
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PProtocol_Generic_TargetSet::getKavrioProperty(QString name) const
{
    // The flag is returned as a bool, not as the text "false" given to the property.
    if (name == QLatin1String("send-parent-value"))
        return sendParentValue;
    return PProtocol_Generic_TargetSend::getKavrioProperty(name);
}

AbstractTreeItem* PProtocol_Generic_TargetSet::createInstance()
{
    return new PProtocol_Generic_TargetSet();
}

QString PProtocol_Generic_TargetSet::getTreeItemUniqueId() const
{
    return QStringLiteral("targetSet");
}

QString PProtocol_Generic_TargetSet::getObjectGroup()
{
    return QStringLiteral("Set");
}
