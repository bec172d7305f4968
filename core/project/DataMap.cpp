#include "DataMap.h"

#include "GuiItemTemplates.h"
#include "PluginTemplates.h"

void DataMap::getGuiItemTemplates(QList<AbstractTreeItem*>& templates)
{
    GuiItemTemplates::getGuiItemTemplates(templates);
}

void DataMap::getProtocolTemplates(QList<AbstractTreeItem*>& templates)
{
    PluginTemplates::getProtocolTemplates(templates);
}

void DataMap::getComTemplates(QList<AbstractTreeItem*>& templates)
{
    PluginTemplates::getComTemplates(templates);
}
