#ifndef LIVEITEMS_H
#define LIVEITEMS_H

#include "Plugin_GuiItem_Widget.h"

#include <QApplication>
#include <QString>
#include <QWidget>

// GUI items of that kind alive in the program (all kinds for an empty
// kind): widgets that nobody deletes stay listed by the application, which
// hides them from the leak check, so tests of releasing items count them.
inline int liveItems(const QString& kind)
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* item = dynamic_cast<Plugin_GuiItem_Widget*>(widget);
        if (item && (kind.isEmpty() || item->getObjectType() == kind))
            ++count;
    }
    return count;
}

#endif // LIVEITEMS_H
