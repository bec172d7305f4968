#include "PProtocol_Generic_TargetGet.h"

#include "KavrioProperty.h"
#include "PProtocol_Generic_Core.h"
#include "PProtocol_Generic_Doc.h"

PProtocol_Generic_TargetGet::PProtocol_Generic_TargetGet()
    : AbstractTreeItemQObject(QStringLiteral("get"), QStringLiteral("get"), false)
{
    auto* sendProperty =
        new KavrioProperty(QStringLiteral("send"), KavrioProperty::InputType_lineEdit, true, QString(), true, true);
    sendProperty->setDoc(PProtocol_Generic_Doc::sendTemplate());
    appendProperty(sendProperty);
}

PProtocol_Generic_TargetGet::~PProtocol_Generic_TargetGet() = default;

QVariant PProtocol_Generic_TargetGet::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name == QLatin1String("send")) {
        send = value.toString();
        // The templates are expanded when the signals are wired.
        if (core && !isImporting())
            core->refreshConnections();
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PProtocol_Generic_TargetGet::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("send"))
        return send;
    return QVariant();
}

AbstractTreeItem* PProtocol_Generic_TargetGet::createInstance()
{
    return new PProtocol_Generic_TargetGet();
}

QString PProtocol_Generic_TargetGet::getTreeItemUniqueId() const
{
    return QStringLiteral("targetGet");
}

QString PProtocol_Generic_TargetGet::getCaptionText() const
{
    return send;
}

QString PProtocol_Generic_TargetGet::getObjectGroup()
{
    return QStringLiteral("Get");
}

void PProtocol_Generic_TargetGet::connectToAll()
{
}

void PProtocol_Generic_TargetGet::disconnectFromAll()
{
    emit stopEditProperty(this);
    if (core)
        core->disconnectAllPorts();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}
