#include "PGuiItem_Doc.h"

#include "KavrioProperty.h"
#include "Plugin_GuiItem_Widget.h"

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
    QString text = QStringLiteral("Widget class: %1<br/>Elements:<table>  ").arg(className);
    text += item.appendDocTableHeader({QStringLiteral("Element"), QStringLiteral("Class"), QStringLiteral("ID")});
    for (const QStringList& element : elements)
        text += item.appendDocTableRow(element, QStringLiteral("td"));
    text += QStringLiteral("</table> See the <a href=':/help/stylesheet.html'>style sheet</a> page for more "
                           "information on style sheet.");
    row->setDoc(text);
}
