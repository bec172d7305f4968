/*
 * Runs each open and close through the port kind's own openPrivate and closePrivate, then tells
 * the tree that the port's data changed. It also builds the property rows the kinds show: the
 * named row helpers go through appendRow and then narrow what it made. Copies are made by asking
 * the plug-in for a new device and that device for its port.
 */
#include "PCom_Port.h"

#include "PluginInterface_Com.h"
#include "Plugin_Com_Device.h"

PCom_Port::PCom_Port(Plugin_Com_Device* device, const QString& kind)
    : Plugin_Com_Port(device, kind)
{
}

void PCom_Port::close()
{
    closePrivate();
    raiseDataChanged();
}

bool PCom_Port::open(QFlags<Plugin_Com_Port::OpenModeFlag> mode)
{
    // The result is held back so that the change is raised after a failed attempt too, once
    // openPrivate has left its final state.
    const bool result = openPrivate(mode);
    raiseDataChanged();
    return result;
}

bool PCom_Port::isDataHandlerSupported(QString objectType)
{
    return objectType == QLatin1String("dataMessageHandler");
}

AbstractTreeItem* PCom_Port::createInstance()
{
    Plugin_Com_Device* device = getDevice();
    PluginInterface_Com* plugin = device ? device->getPlugin() : nullptr;
    if (!plugin)
        return nullptr;
    // Only the interface and the kind carry over; no property value is copied here.
    Plugin_Com_Device* copyDevice = plugin->createDevice(device->getComInterface(), getObjectType());
    return copyDevice ? copyDevice->createPort() : nullptr;
}

KavrioProperty* PCom_Port::appendRow(const QString& name, KavrioProperty::InputType inputType,
                                     const QString& defaultValue, const QString& doc)
{
    auto* property = new KavrioProperty(name, inputType, true, defaultValue, false, true);
    property->setDoc(doc);
    return appendProperty(property);
}

KavrioProperty* PCom_Port::appendPluginRow()
{
    KavrioProperty* row =
        appendRow(QStringLiteral("plugin"), KavrioProperty::InputType_lineEdit, QString(), QStringLiteral("Plugin name"));
    // A version of -1 leaves that end of the range open: from 2.12 on here, up to 2.10 in
    // appendLegacyInterfaceRow.
    row->setSupportedVersion(Version(2, 12, 0), Version(-1, 0, 0));
    row->setWritable(false);
    return row;
}

KavrioProperty* PCom_Port::appendLegacyInterfaceRow()
{
    KavrioProperty* row =
        appendRow(QStringLiteral("interface"), KavrioProperty::InputType_lineEdit, QString(), QString());
    row->setSupportedVersion(Version(-1, 0, 0), Version(2, 10, 0));
    row->setWritable(false);
    return row;
}

KavrioProperty* PCom_Port::appendChoiceRow(const QString& name, const QString& doc, const QStringList& options)
{
    KavrioProperty* row = appendRow(name, KavrioProperty::InputType_comboBox, QString(), doc);
    row->setOptions(options);
    return row;
}

KavrioProperty* PCom_Port::appendConnectRow()
{
    return appendRow(QStringLiteral("connect"), KavrioProperty::InputType_checkBox, QStringLiteral("false"),
                     QStringLiteral("Open / close the port"));
}

QStringList PCom_Port::rateTexts(const QList<int>& rates)
{
    QStringList texts;
    for (int rate : rates)
        texts.append(QString::number(rate));
    return texts;
}
