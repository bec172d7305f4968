#include "DataMap.h"

#include "PluginTemplates.h"

void DataMap::getGuiItemTemplates(QList<AbstractTreeItem*>& templates)
{
    PluginTemplates::getGuiItemTemplates(templates);
}

void DataMap::getProtocolTemplates(QList<AbstractTreeItem*>& templates)
{
    PluginTemplates::getProtocolTemplates(templates);
}

void DataMap::getComTemplates(QList<AbstractTreeItem*>& templates)
{
    PluginTemplates::getComTemplates(templates);
}
