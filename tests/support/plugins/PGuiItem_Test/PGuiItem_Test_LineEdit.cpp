/*
 * Builds a line edit item with the field between the base's title and unit labels, and turns on
 * the "capture-key" property, which the other items here leave alone.
 */
#include "PGuiItem_Test_LineEdit.h"

#include "DataItem.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

PGuiItem_Test_LineEdit::PGuiItem_Test_LineEdit(PluginInterface_GuiItem* plugin, QString kind)
    : Plugin_GuiItem_Widget(plugin, kind, false, true, true, QStringLiteral("horizontal"))
    , field(new QLineEdit(this))
{
    setInputWidget(field);
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(field);
    frameLayout->addWidget(unitLabel);
    setKavrioPropertyEnable(QStringLiteral("capture-key"), true);
    field->installEventFilter(this);
    installEventFilter(this);
}

bool PGuiItem_Test_LineEdit::acceptsDataItem(DataItem* signal)
{
    // Takes any signal except null and container types.
    return signal && !(signal->typeId & DataItem::TypeMask_containers);
}

AbstractTreeItem* PGuiItem_Test_LineEdit::createInstance()
{
    // A copy made under the name "lineEdit" keeps that name.
    return new PGuiItem_Test_LineEdit(getPlugin(), getObjectType());
}
