#ifndef ABSTRACT_PLUGININTERFACE_H
#define ABSTRACT_PLUGININTERFACE_H

#include "qvkavrio_export.h"

#include <QtPlugin>

// Common base of the three plug-in interfaces. The plug-in manager hands out
// a plug-in's root object under this identifier, whatever its family.
//
// A plug-in's root class derives from QObject and from one family interface
// and names both interfaces, the family's first, so that its meta-cast
// answers the family identifier and this one:
//     Q_INTERFACES(PluginInterface_Protocol:Abstract_PluginInterface)
class QVKAVRIO_EXPORT Abstract_PluginInterface
{
public:
    virtual ~Abstract_PluginInterface();
};

#define Abstract_PluginInterface_iid "org.kavrio.Plugin.Interface"
Q_DECLARE_INTERFACE(Abstract_PluginInterface, Abstract_PluginInterface_iid)

#endif // ABSTRACT_PLUGININTERFACE_H
