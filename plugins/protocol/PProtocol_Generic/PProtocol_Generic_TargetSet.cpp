#include "PProtocol_Generic_TargetSet.h"

#include "KavrioProperty.h"
#include "PProtocol_Generic_Core.h"
#include "PProtocol_Generic_Doc.h"

PProtocol_Generic_TargetSet::PProtocol_Generic_TargetSet()
    : AbstractTreeItemQObject(QStringLiteral("set"), QStringLiteral("set"), false)
{
    auto* sendProperty =
        new KavrioProperty(QStringLiteral("send"), KavrioProperty::InputType_lineEdit, true, QString(), true, true);
    sendProperty->setDoc(PProtocol_Generic_Doc::sendTemplate());
    appendProperty(sendProperty);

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
    if (getKavrioProperty(name) == value)
        return value;
    bool rewire = false;
    if (name == QLatin1String("send")) {
        send = value.toString();
        rewire = true;
    } else if (name == QLatin1String("send-parent-value")) {
        sendParentValue = value.toBool();
        rewire = true;
    }
    // The templates and the port kinds are chosen when the signals are wired.
    if (rewire && core && !isImporting())
        core->refreshConnections();
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PProtocol_Generic_TargetSet::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("send"))
        return send;
    if (name == QLatin1String("send-parent-value"))
        return sendParentValue;
    return QVariant();
}

AbstractTreeItem* PProtocol_Generic_TargetSet::createInstance()
{
    return new PProtocol_Generic_TargetSet();
}

QString PProtocol_Generic_TargetSet::getTreeItemUniqueId() const
{
    return QStringLiteral("targetSet");
}

QString PProtocol_Generic_TargetSet::getCaptionText() const
{
    return send;
}

QString PProtocol_Generic_TargetSet::getObjectGroup()
{
    return QStringLiteral("Set");
}

void PProtocol_Generic_TargetSet::connectToAll()
{
}

void PProtocol_Generic_TargetSet::disconnectFromAll()
{
    emit stopEditProperty(this);
    if (core)
        core->disconnectAllPorts();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}
