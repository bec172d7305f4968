#ifndef PLUGINTEMPLATES_H
#define PLUGINTEMPLATES_H

#include "Platform.h"
#include "qvkavrio_export.h"

#include <QList>

#include <functional>

class AbstractTreeItem;
class QObject;

// Plug-in template discovery for protocols and communication devices: one
// fresh template item for every kind that the plug-ins in the plug-in folder
// provide. It lives beside the plug-in manager so that the engine's own items
// (the protocol engine, the communication interface) can collect their
// templates; DataMap offers the same operations to the rest of the workbench.
// GUI items are collected in the GUI room (GuiItemTemplates), which knows
// their class.
class QVKAVRIO_EXPORT PluginTemplates
{
public:
    // Each collector lists the files of its family in the plug-in folder
    // (Platform::pluginFolder, in name order ignoring case), loads each with
    // PluginManager::load, asks the root object for the family's interface
    // and appends the templates the plug-in makes to `templates`, logging
    // "[1]Gui item '%1' loaded", "[1]Protocol '%1' loaded" or
    // "[1]Device '%1' loaded" (info) with each template's unique id (for a
    // protocol core its object type, the protocol kind). Files
    // that do not load or offer another interface are skipped. Nothing is
    // removed from the list. Every call makes new templates; the caller owns
    // them and hands each back to the plug-in that made it (deleteWidget,
    // deleteCore, or for a device getPlugin()->deleteDevice).
    static void getProtocolTemplates(QList<AbstractTreeItem*>& templates);
    static void getComTemplates(QList<AbstractTreeItem*>& templates);

    // The walk the collectors share, for those outside the engine (the GUI
    // item collector): loads every plug-in file of the family in name order
    // ignoring case and hands each root object that loaded to `visit`.
    static void forEachPluginRoot(Platform::PluginFamily family, const std::function<void(QObject*)>& visit);
    // Appends a template (null is no template) and logs `text` at info level
    // with %1 replaced by `id`.
    static void appendTemplate(QList<AbstractTreeItem*>& templates, AbstractTreeItem* item, const QString& id,
                               const char* text);
};

#endif // PLUGINTEMPLATES_H
