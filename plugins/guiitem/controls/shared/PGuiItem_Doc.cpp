#include "PGuiItem_Doc.h"

#include "KavrioProperty.h"
#include "Plugin_GuiItem_Widget.h"

#include <QHash>

QString PGuiItem_Doc::folder(const QString& typeKey)
{
    return QStringLiteral(":/%1/%2").arg(QStringLiteral("PGuiItem_Basic"), typeKey);
}

void PGuiItem_Doc::setStyleSheetDoc(Plugin_GuiItem_Widget& item, const QString& className,
                                    const QList<QStringList>& elements)
{
    KavrioProperty* row = item.kavrioProperty(QStringLiteral("style-sheet"));
    if (!row)
        return;
    // The table is the same for every item of a kind, and a panel may hold
    // thousands of one kind: it is composed once. Items are made on the GUI
    // thread only. Every table of an item's help starts with its header,
    // which restarts the row colours, so skipping the rows here changes no
    // later table.
    static QHash<QString, QString> composed;
    QString key = className;
    for (const QStringList& element : elements)
        key += QChar(0) + element.join(QChar(1));
    auto known = composed.constFind(key);
    if (known == composed.constEnd()) {
        QString text = QStringLiteral("Widget class: %1<br/>Elements:<table>  ").arg(className);
        text += item.appendDocTableHeader({QStringLiteral("Element"), QStringLiteral("Class"), QStringLiteral("ID")});
        for (const QStringList& element : elements)
            text += item.appendDocTableRow(element, QStringLiteral("td"));
        text += QStringLiteral("</table> See the <a href=':/help/stylesheet.html'>style sheet</a> page for more "
                               "information on style sheet.");
        known = composed.insert(key, text);
    }
    row->setDoc(*known);
}
