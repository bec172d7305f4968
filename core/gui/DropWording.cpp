/*
 * Builds the phrases that refusal lines are put together from, out of display names, types and
 * paths, and changes nothing it is given. A kind known only by its type is first resolved to a
 * template, and itemName extends a kind's name with the item's own.
 */
#include "DropWording.h"

#include "DataItem.h"
#include "Plugin_GuiItem_Widget.h"

QString DropWording::kindName(const AbstractTreeItem* item, const QString& type)
{
    return item && !item->getDisplayName().isEmpty() ? item->getDisplayName() : type;
}

QString DropWording::kindName(const Plugin_GuiItem_Widget* place, const QString& type)
{
    const AbstractTreeItem* known = place ? place->getChildTemplate(type) : nullptr;
    // The place's own template wins; the defaults are searched only without one, and the first
    // match stays.
    for (const AbstractTreeItem* candidate : qAsConst(Plugin_GuiItem_Widget::_defaultTemplates)) {
        if (!known && candidate->getObjectType() == type)
            known = candidate;
    }
    return kindName(known, type);
}

QString DropWording::itemName(const Plugin_GuiItem_Widget* item)
{
    // The cast picks the overload that names the item itself; uncast, the item would be taken as a
    // place and its child templates searched.
    QString text = kindName(static_cast<const AbstractTreeItem*>(item), item->getObjectType());
    const QString name = !item->title().isEmpty() ? item->title() : item->objectName();
    // A line edit titled Speed gives its kind, then 'Speed'; without title and object name the
    // kind stands alone.
    if (!name.isEmpty())
        text += QStringLiteral(" '%1'").arg(name);
    return text;
}

QString DropWording::signalName(const QString& path, const DataItem* signal)
{
    if (!signal)
        return QStringLiteral("signal '%1'").arg(path);
    return QStringLiteral("signal '%1' (%2)").arg(path, signal->getObjectType());
}

QString DropWording::bindingWay(const QString& key)
{
    if (key == Plugin_GuiItem_Widget::propertyDataIn)
        return QStringLiteral("as its input");
    if (key == Plugin_GuiItem_Widget::propertyDataOut)
        return QStringLiteral("as its output");
    // Every other key ends up here, not just propertyAutoConnect.
    return QStringLiteral("through auto-connect");
}

QString DropWording::missingBinding(const QString& key)
{
    if (key == Plugin_GuiItem_Widget::propertyDataIn)
        return QStringLiteral("no input");
    if (key == Plugin_GuiItem_Widget::propertyDataOut)
        return QStringLiteral("no output");
    return QStringLiteral("no auto-connect");
}
