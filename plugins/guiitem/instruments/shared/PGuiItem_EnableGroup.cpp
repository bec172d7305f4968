/*
 * Builds a group box with a check box inside a container item and writes the style-sheet help for
 * both. The constructor works from the outside in: the inner layout needs the group box, and the
 * check box needs that layout. The object names set there are the IDs that setStyleSheetDoc lists,
 * so the two have to change together.
 */
#include "PGuiItem_EnableGroup.h"

#include "KavrioProperty.h"
#include "Plugin_GuiItem_Widget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>

PGuiItem_EnableGroup::PGuiItem_EnableGroup(Plugin_GuiItem_Widget* item, QBoxLayout* outerLayout,
                                           const QString& checkBoxText)
{
    groupBox = new QGroupBox(item);
    groupBox->setObjectName(QStringLiteral("__group"));
    outerLayout->addWidget(groupBox);
    // The property's value would be read back from the inner layout, which
    // does not exist yet: its initial value gives the direction.
    const QString direction = item->kavrioProperty(QStringLiteral("layout"))->getDefaultValue().toString();
    innerLayout = item->createLayout(groupBox, direction);
    groupBox->setLayout(innerLayout);
    enableCheckBox = new QCheckBox(checkBoxText, groupBox);
    enableCheckBox->setObjectName(QStringLiteral("__enable"));
    innerLayout->addWidget(enableCheckBox);
    // The item's eventFilter receives the events of both objects. Filtering itself lets it see its
    // own events before its event() does.
    groupBox->installEventFilter(item);
    item->installEventFilter(item);
}

void PGuiItem_EnableGroup::setStyleSheetDoc(Plugin_GuiItem_Widget& item, const QString& className)
{
    // An item without this property has nowhere to put the help, so the text isn't built.
    KavrioProperty* styleSheet = item.kavrioProperty(QStringLiteral("style-sheet"));
    if (!styleSheet)
        return;
    const QString cell = QStringLiteral("td");
    QString text = QStringLiteral("Widget class: %1<br/><table>  ").arg(className);
    text += item.appendDocTableHeader({QStringLiteral("Element"), QStringLiteral("Class"), QStringLiteral("ID")});
    text += item.appendDocTableRow({QStringLiteral("Group"), QStringLiteral("QGroupBox"), QStringLiteral("__group")},
                                   cell);
    text += item.appendDocTableRow(
        {QStringLiteral("Enable check box"), QStringLiteral("QCheckBox"), QStringLiteral("__enable")}, cell);
    text += QStringLiteral("</table> See the <a href=':/help/stylesheet.html'>style sheet</a> page for more "
                           "information on style sheet.");
    styleSheet->setDoc(text);
}
