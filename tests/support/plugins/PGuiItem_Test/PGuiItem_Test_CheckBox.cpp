/*
 * Wraps a QCheckBox as a panel item. A change of the box goes to the base through its stateChanged
 * signal, and getValue reads the box directly, so no second copy of the state has to be kept in
 * step.
 */
#include "PGuiItem_Test_CheckBox.h"

#include "DataItem.h"

#include <QBoxLayout>
#include <QCheckBox>

PGuiItem_Test_CheckBox::PGuiItem_Test_CheckBox(PluginInterface_GuiItem* plugin, QString kind)
    : Plugin_GuiItem_Widget(plugin, kind, false, false, false, QStringLiteral("horizontal"))
    , box(new QCheckBox(this))
{
    displayName = QStringLiteral("Test Check Box");
    setInputWidget(box);
    frameLayout->addWidget(box);
    connect(box, &QCheckBox::stateChanged, this, &Plugin_GuiItem_Widget::onStateChanged);
    box->installEventFilter(this);
    installEventFilter(this);
}

bool PGuiItem_Test_CheckBox::acceptsDataItem(DataItem* signal)
{
    // The type id is tested as a bit mask, so either type passes; a null signal is refused.
    return signal && (signal->typeId & (DataItem::TypeId_bit | DataItem::TypeId_bitfield));
}

AbstractTreeItem* PGuiItem_Test_CheckBox::createInstance()
{
    // Passing the kind on keeps a copy under the same name, be it "testCheckBox" or "checkBox".
    return new PGuiItem_Test_CheckBox(getPlugin(), getObjectType());
}

QString PGuiItem_Test_CheckBox::getDocPath() const
{
    return QStringLiteral(":/PGuiItem_Test/%1").arg(getObjectType());
}

QString PGuiItem_Test_CheckBox::getValue()
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}
