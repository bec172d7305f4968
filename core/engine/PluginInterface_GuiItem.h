#ifndef PLUGININTERFACE_GUIITEM_H
#define PLUGININTERFACE_GUIITEM_H

#include "Abstract_PluginInterface.h"

#include <QList>

class Plugin_GuiItem_Widget;

// Factory operations of a GUI item plug-in. Widgets it creates are handed
// back to it for deletion.
class QVKAVRIO_EXPORT Abstract_GuiItemPlugin
{
public:
    virtual ~Abstract_GuiItemPlugin();
    // Appends one template widget for every GUI item kind of the plug-in.
    virtual void createWidgets(QList<Plugin_GuiItem_Widget*>& widgets) = 0;
    // Destroys a widget that this plug-in created.
    virtual void deleteWidget(Plugin_GuiItem_Widget* widget) = 0;
};

// The interface a GUI item plug-in's root object implements.
class QVKAVRIO_EXPORT PluginInterface_GuiItem : public virtual Abstract_PluginInterface,
                                                public virtual Abstract_GuiItemPlugin
{
public:
    ~PluginInterface_GuiItem() override;
};

#define PluginInterface_GuiItem_iid "org.kavrio.PluginInterface_GuiItem.Interface"
Q_DECLARE_INTERFACE(PluginInterface_GuiItem, PluginInterface_GuiItem_iid)

#endif // PLUGININTERFACE_GUIITEM_H
