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
