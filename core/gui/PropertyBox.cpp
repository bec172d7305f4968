#include "PropertyBox.h"

PropertyBox::PropertyBox(const QString& title, QWidget* parent)
    : QDockWidget(title, parent)
{
    setObjectName(QStringLiteral("__propertyBox"));
}

PropertyBox::~PropertyBox()
{
    setItem(nullptr);
    enabled = false;
}

void PropertyBox::onSetItem(AbstractTreeItem* newItem)
{
    setItem(newItem);
}

void PropertyBox::onUnsetItem(AbstractTreeItem* oldItem)
{
    if (oldItem == item)
        setItem(nullptr);
}

void PropertyBox::onEnable()
{
    enabled = true;
}

void PropertyBox::onDisable()
{
    setItem(nullptr);
    enabled = false;
}

void PropertyBox::setItem(AbstractTreeItem* newItem)
{
    if (!enabled)
        return;
    item = newItem;
}
