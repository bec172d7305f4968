#ifndef DROPWORDING_H
#define DROPWORDING_H

#include <QString>

class AbstractTreeItem;
class DataItem;
class Plugin_GuiItem_Widget;

// The names the lines of the panel's drags and drops give what they speak
// of: kinds, items, signals and bindings, one wording for every line.
class DropWording
{
public:
    // A kind as the tool box names it, else its type.
    static QString kindName(const AbstractTreeItem* item, const QString& type);
    // A kind by its type alone: the name of its template where one is known.
    static QString kindName(const Plugin_GuiItem_Widget* place, const QString& type);
    // An item: its kind, then its title or id.
    static QString itemName(const Plugin_GuiItem_Widget* item);
    // "signal 'wave' (sint16)"; without the type for a signal this project
    // does not have.
    static QString signalName(const QString& path, const DataItem* signal);
    // How a binding property reaches its signal ("as its input").
    static QString bindingWay(const QString& key);
    // What an item lacks for a binding ("no input").
    static QString missingBinding(const QString& key);
};

#endif // DROPWORDING_H
