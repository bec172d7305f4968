#ifndef DATAMAP_H
#define DATAMAP_H

#include "qvkavrio_export.h"

#include <QList>
#include <QObject>

class AbstractTreeItem;

// The workbench's central object. So far it offers the plug-in template
// discovery: one fresh template item for every GUI item kind, protocol and
// communication device kind that the plug-ins in the plug-in folder provide.
class QVKAVRIO_EXPORT DataMap : public QObject
{
    Q_OBJECT

public:
    // Plug-in template discovery, one operation per plug-in family; see
    // GuiItemTemplates and PluginTemplates, which do the work. The caller owns the templates and
    // hands each back to the plug-in that made it.
    static void getGuiItemTemplates(QList<AbstractTreeItem*>& templates);
    static void getProtocolTemplates(QList<AbstractTreeItem*>& templates);
    static void getComTemplates(QList<AbstractTreeItem*>& templates);
};

#endif // DATAMAP_H
