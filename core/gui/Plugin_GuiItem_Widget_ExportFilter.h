#ifndef PLUGIN_GUIITEM_WIDGET_EXPORTFILTER_H
#define PLUGIN_GUIITEM_WIDGET_EXPORTFILTER_H

#include "AbstractTreeItemExportFilter.h"

class Plugin_GuiItem_Widget;

// Keeps derived properties of a GUI item out of saved projects: the custom
// settings button, and the data paths while an auto-connect path sets them.
class QVKAVRIO_EXPORT Plugin_GuiItem_Widget_ExportFilter : public AbstractTreeItemExportFilter
{
public:
    explicit Plugin_GuiItem_Widget_ExportFilter(Plugin_GuiItem_Widget* item);

    bool isPropertyExported(QString propertyName) override;

private:
    Plugin_GuiItem_Widget* item;
};

#endif // PLUGIN_GUIITEM_WIDGET_EXPORTFILTER_H
