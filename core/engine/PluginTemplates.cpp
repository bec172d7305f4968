#include "PluginTemplates.h"

#include "Platform.h"
#include "PluginInterface_Com.h"
#include "PluginInterface_GuiItem.h"
#include "PluginInterface_Protocol.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Protocol_Core.h"

#include <QDir>
#include <QtDebug>

namespace {

// Loads every plug-in file of one family, in name order ignoring case, and
// hands each plug-in that offers the family's interface to `collect`.
template <class Interface, class Collect>
void forEachPlugin(Platform::PluginFamily family, Collect collect)
{
    const QDir folder(Platform::pluginFolder());
    const QStringList files = folder.entryList(QStringList{Platform::pluginFilePattern(family)}, QDir::Files,
                                               QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        // A file that does not load was reported by the plug-in manager.
        QObject* root = PluginManager::load(file);
        if (!root)
            continue;
        // qobject_cast asks the root object by the interface identifier.
        if (Interface* plugin = qobject_cast<Interface*>(root))
            collect(plugin);
    }
}

// Logs the template with its unique id, or with its object type when
// `byObjectType` is set (every core has the unique id "core").
void appendTemplate(QList<AbstractTreeItem*>& templates, AbstractTreeItem* item, const char* text,
                    bool byObjectType = false)
{
    // A plug-in that appends null has made no template.
    if (!item)
        return;
    templates.append(item);
    qInfo().noquote() << QString::fromLatin1(text).arg(byObjectType ? item->getObjectType()
                                                                    : item->getTreeItemUniqueId());
}

} // namespace

void PluginTemplates::getGuiItemTemplates(QList<AbstractTreeItem*>&)
{
    forEachPlugin<PluginInterface_GuiItem>(Platform::PluginFamily_GuiItem, [](PluginInterface_GuiItem* plugin) {
        QList<Plugin_GuiItem_Widget*> widgets;
        plugin->createWidgets(widgets);
        // The GUI item base class is not part of the core yet, so no plug-in
        // can make a widget and there is no tree item to list; anything that
        // comes is handed straight back. Once the class exists each widget
        // goes to the list as "[1]Gui item '%1' loaded".
        for (Plugin_GuiItem_Widget* widget : widgets)
            plugin->deleteWidget(widget);
    });
}

void PluginTemplates::getProtocolTemplates(QList<AbstractTreeItem*>& templates)
{
    forEachPlugin<PluginInterface_Protocol>(Platform::PluginFamily_Protocol, [&templates](PluginInterface_Protocol* plugin) {
        QList<Plugin_Protocol_Core*> cores;
        plugin->createCores(cores);
        for (Plugin_Protocol_Core* core : cores)
            appendTemplate(templates, core, "[1]Protocol '%1' loaded", true);
    });
}

void PluginTemplates::getComTemplates(QList<AbstractTreeItem*>& templates)
{
    forEachPlugin<PluginInterface_Com>(Platform::PluginFamily_Com, [&templates](PluginInterface_Com* plugin) {
        QList<Plugin_Com_Device*> devices;
        plugin->createDevices(devices);
        for (Plugin_Com_Device* device : devices)
            appendTemplate(templates, device, "[1]Device '%1' loaded");
    });
}
