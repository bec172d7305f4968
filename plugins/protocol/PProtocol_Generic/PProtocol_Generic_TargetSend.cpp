/*
 * Stores a send template as a text property and has the core wire its signals again whenever the
 * text changes. Subclasses supply the tag, may add properties of their own, and call rewire when
 * one of those affects the wiring.
 */
#include "PProtocol_Generic_TargetSend.h"

#include "KavrioProperty.h"
#include "PProtocol_Generic_Core.h"
#include "PProtocol_Generic_Doc.h"

PProtocol_Generic_TargetSend::PProtocol_Generic_TargetSend(const QString& tag)
    : PProtocol_Generic_Item(tag, false)
{
    auto* sendProperty =
        new KavrioProperty(QStringLiteral("send"), KavrioProperty::InputType_lineEdit, true, QString(), true, true);
    sendProperty->setDoc(PProtocol_Generic_Doc::sendTemplate());
    appendProperty(sendProperty);
}

PProtocol_Generic_TargetSend::~PProtocol_Generic_TargetSend() = default;

QVariant PProtocol_Generic_TargetSend::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name == QLatin1String("send")) {
        // Stored before rewire, so that the core finds the new text when it expands the template.
        send = value.toString();
        rewire();
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PProtocol_Generic_TargetSend::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("send"))
        return send;
    return QVariant();
}

QString PProtocol_Generic_TargetSend::getCaptionText() const
{
    return send;
}

void PProtocol_Generic_TargetSend::rewire()
{
    // Without a core there are no connections to refresh.
    if (core && !isImporting())
        core->refreshConnections();
}
