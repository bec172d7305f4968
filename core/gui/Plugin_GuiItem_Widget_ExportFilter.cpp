/*
 * Decides by name alone, except for the data paths, which also depend on the item's state; a name
 * not listed here is exported.
 */
#include "Plugin_GuiItem_Widget_ExportFilter.h"

#include "Plugin_GuiItem_Widget.h"

Plugin_GuiItem_Widget_ExportFilter::Plugin_GuiItem_Widget_ExportFilter(Plugin_GuiItem_Widget* item)
    : item(item)
{
}

bool Plugin_GuiItem_Widget_ExportFilter::isPropertyExported(QString propertyName)
{
    if (propertyName == QLatin1String("custom-settings-dialog"))
        return false;
    if (propertyName == QLatin1String("data-in") || propertyName == QLatin1String("data-out")) {
        // With no item, or with auto-connect absent or empty, the data paths are exported.
        if (item && item->kavrioProperty(QStringLiteral("auto-connect"))
            && !item->getKavrioProperty(QStringLiteral("auto-connect")).toString().isEmpty())
            return false;
    }
    return true;
}
