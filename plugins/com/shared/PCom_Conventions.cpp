/*
 * Works without state of its own: strings come from the kind name alone, while property writes and
 * row locking go through the port passed in and its own getters.
 */
#include "PCom_Conventions.h"

#include "KavrioProperty.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"

QString PCom_Conventions::docPath(const QString& kind)
{
    return QStringLiteral(":/PCom_Basic/%1").arg(kind);
}

QString PCom_Conventions::pluginValue(const QString& kind)
{
    return QStringLiteral("PCom_Basic::%1").arg(kind);
}

QVariant PCom_Conventions::writeProperty(Plugin_Com_Port& port, const QString& connectionName, const QString& name,
                                         const QVariant& value,
                                         const std::function<void(const QString&, const QVariant&)>& apply)
{
    const QVariant current = port.getKavrioProperty(name);
    // QVariant may convert before comparing, so a row holding the number 80 counts the text "80"
    // as unchanged.
    if (current == value)
        return current;
    Plugin_Com_Device::log(QvLog_Interface::Type_debug,
                           QStringLiteral("Plugin_Com_Port(%1)::setKavrioProperty(%2, %3) ")
                               .arg(connectionName, name, value.toString()));
    apply(name, value);
    // Raised after apply, so whoever reads the port in response finds the new value.
    port.raiseDataChanged();
    return port.getKavrioProperty(name);
}

void PCom_Conventions::updatePropertiesState(Plugin_Com_Port& port, bool open, const QStringList& alwaysWritable)
{
    for (KavrioProperty* property : port.getKavrioProperties()) {
        // Rows are matched by exact name; an excepted one keeps whatever writable state it had.
        if (!alwaysWritable.contains(property->getName()))
            property->setWritable(!open);
    }
}
