/*
 * Builds a combo box item from the base's title and unit labels with the box between them, and
 * leaves the rest of its behaviour to the base.
 */
#include "PGuiItem_Test_ComboBox.h"

#include "DataItem.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

PGuiItem_Test_ComboBox::PGuiItem_Test_ComboBox(PluginInterface_GuiItem* plugin, QString kind)
    : Plugin_GuiItem_Widget(plugin, kind, false, true, true, QStringLiteral("horizontal"))
    , box(new QComboBox(this))
{
    setInputWidget(box);
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(box);
    frameLayout->addWidget(unitLabel);
    box->installEventFilter(this);
    installEventFilter(this);
}

bool PGuiItem_Test_ComboBox::acceptsDataItem(DataItem* signal)
{
    // Matches on one of the three unsigned type bits; null is refused.
    return signal && (signal->typeId & (DataItem::TypeId_uint8 | DataItem::TypeId_uint16 | DataItem::TypeId_uint32));
}

AbstractTreeItem* PGuiItem_Test_ComboBox::createInstance()
{
    // The copy keeps this item's kind but starts with an empty box.
    return new PGuiItem_Test_ComboBox(getPlugin(), getObjectType());
}
