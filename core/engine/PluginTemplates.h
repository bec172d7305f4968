#ifndef PLUGINTEMPLATES_H
#define PLUGINTEMPLATES_H

#include "qvkavrio_export.h"

#include <QList>

class AbstractTreeItem;

// Plug-in template discovery: one fresh template item for every GUI item
// kind, protocol and communication device kind that the plug-ins in the
// plug-in folder provide. It lives beside the plug-in manager so that the
// engine's own items (the protocol engine, the communication interface) can
// collect their templates; DataMap offers the same operations to the rest of
// the workbench.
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
    static void getGuiItemTemplates(QList<AbstractTreeItem*>& templates);
    static void getProtocolTemplates(QList<AbstractTreeItem*>& templates);
    static void getComTemplates(QList<AbstractTreeItem*>& templates);
};

#endif // PLUGINTEMPLATES_H
