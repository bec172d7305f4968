/*
 * Fills the caller's list with template items from one family of plug-in libraries. Both
 * collectors hand a lambda to the shared walk, which runs it for each root object; the lambda
 * casts the root, lets the plug-in fill a local list and passes the entries on to be appended and
 * logged. No state is kept here between calls, so a second call with the same list adds a second
 * set.
 */
#include "PluginTemplates.h"

#include "Platform.h"
#include "PluginInterface_Com.h"
#include "PluginInterface_Protocol.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Protocol_Core.h"

#include <QDir>
#include <QtDebug>

void PluginTemplates::forEachPluginRoot(Platform::PluginFamily family, const std::function<void(QObject*)>& visit)
{
    const QDir folder(Platform::pluginFolder());
    // A missing folder or one without a match gives an empty list, so nothing is visited.
    const QStringList files = folder.entryList(QStringList{Platform::pluginFilePattern(family)}, QDir::Files,
                                               QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        // A file that does not load was reported by the plug-in manager.
        if (QObject* root = PluginManager::load(file))
            visit(root);
    }
}

void PluginTemplates::appendTemplate(QList<AbstractTreeItem*>& templates, AbstractTreeItem* item, const QString& id,
                                     const char* text)
{
    if (!item)
        return;
    templates.append(item);
    qInfo().noquote() << QString::fromLatin1(text).arg(id);
}

void PluginTemplates::getProtocolTemplates(QList<AbstractTreeItem*>& templates)
{
    // The walk runs the lambda before it returns, so capturing the list by reference is enough.
    forEachPluginRoot(Platform::PluginFamily_Protocol, [&templates](QObject* root) {
        // qobject_cast asks the root object by the interface identifier.
        auto* plugin = qobject_cast<PluginInterface_Protocol*>(root);
        if (!plugin)
            return;
        QList<Plugin_Protocol_Core*> cores;
        plugin->createCores(cores);
        // Every core has the unique id "core", so the kind names it.
        for (Plugin_Protocol_Core* core : cores)
            appendTemplate(templates, core, core ? core->getObjectType() : QString(), "[1]Protocol '%1' loaded");
    });
}

void PluginTemplates::getComTemplates(QList<AbstractTreeItem*>& templates)
{
    forEachPluginRoot(Platform::PluginFamily_Com, [&templates](QObject* root) {
        auto* plugin = qobject_cast<PluginInterface_Com*>(root);
        // Ends this visit only; the walk goes on with the next library.
        if (!plugin)
            return;
        QList<Plugin_Com_Device*> devices;
        plugin->createDevices(devices);
        // The id is formed before appendTemplate can test for null, hence the check in the
        // argument.
        for (Plugin_Com_Device* device : devices)
            appendTemplate(templates, device, device ? device->getTreeItemUniqueId() : QString(),
                           "[1]Device '%1' loaded");
    });
}
