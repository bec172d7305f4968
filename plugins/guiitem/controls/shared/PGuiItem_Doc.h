#ifndef PGUIITEM_DOC_H
#define PGUIITEM_DOC_H

#include <QList>
#include <QString>
#include <QStringList>

class Plugin_GuiItem_Widget;

// What every item kind of the plug-in says about itself in the same way:
// where its built-in resources lie and how its style-sheet help lists the
// widgets a style sheet can address.
class PGuiItem_Doc
{
public:
    // The item's resource folder, ":/PGuiItem_Basic/<type key>", holding
    // "help/brief.html", "help/main.html" and "images/toolIcon.png". The
    // folder is named whether or not it exists.
    static QString folder(const QString& typeKey);

    // Replaces the help of the item's "style-sheet" row by the table of its
    // elements: one row of element, class and object name per entry.
    static void setStyleSheetDoc(Plugin_GuiItem_Widget& item, const QString& className,
                                 const QList<QStringList>& elements);
};

#endif // PGUIITEM_DOC_H
