/*
 * Passes each notification the item receives on as the matching Qt signal, with the item itself as
 * first argument, so that a receiver connected to several items can tell them apart; no state is
 * kept here.
 */
#include "AbstractTreeItemQWidget.h"

AbstractTreeItemQWidget::AbstractTreeItemQWidget(QString elementName, QString objectType, bool acceptsChildren)
    : QWidget(nullptr)
    , AbstractTreeItem(std::move(elementName), std::move(objectType), acceptsChildren)
{
}

AbstractTreeItemQWidget::~AbstractTreeItemQWidget() = default;

void AbstractTreeItemQWidget::notifyStartEditProperty()
{
    emit startEditProperty(this);
}

void AbstractTreeItemQWidget::notifyStopEditProperty()
{
    emit stopEditProperty(this);
}

void AbstractTreeItemQWidget::notifyBeforeRowRemoved(AbstractTreeItem* child)
{
    emit beforeRowRemoved(this, child);
}

void AbstractTreeItemQWidget::notifyAfterRowInserted(AbstractTreeItem* child)
{
    emit afterRowInserted(this, child);
}
