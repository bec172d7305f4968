#include "BrowserTreeModel.h"

#include "AbstractTreeItemQObject.h"
#include "AbstractTreeItemQWidget.h"
#include "BrowserTreeModelItem.h"
#include "DataItem.h"
#include "DragPayload.h"
#include "Plugin_GuiItem_Widget.h"

#include <QByteArray>
#include <QDataStream>
#include <QMimeData>

namespace {

void reportUnknown(const AbstractTreeItem* item)
{
    qCritical("%s", qUtf8Printable(QStringLiteral("Browser: Unknown item type '%1'").arg(item->getTreeItemFullInfoPath())));
}

// The QObject of a tree item of one of the three kinds that announce their
// rows, or null.
QObject* rowObject(AbstractTreeItem* item)
{
    if (auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item))
        return widget;
    if (auto* object = dynamic_cast<AbstractTreeItemQObject*>(item))
        return object;
    if (auto* widget = dynamic_cast<AbstractTreeItemQWidget*>(item))
        return widget;
    return nullptr;
}

template <class Item>
void connectRows(Item* item, AbstractTreeModel* model)
{
    // Unique: an insertion reported twice subscribes once.
    QObject::connect(item, &Item::afterRowInserted, model, &AbstractTreeModel::onAfterRowInserted,
                     Qt::UniqueConnection);
    QObject::connect(item, &Item::beforeRowRemoved, model, &AbstractTreeModel::onBeforeRowRemoved,
                     Qt::UniqueConnection);
}

} // namespace

BrowserTreeModel::BrowserTreeModel(Plugin_GuiItem_Widget* root)
    : AbstractTreeModel(new BrowserTreeModelItem(root))
{
    subscribe(root);
    showChildren(getRootItem());
}

BrowserTreeModel::BrowserTreeModel(AbstractTreeItemQObject* root)
    : AbstractTreeModel(new BrowserTreeModelItem(root))
{
    subscribe(root);
    showChildren(getRootItem());
}

BrowserTreeModel::BrowserTreeModel(AbstractTreeItemQWidget* root)
    : AbstractTreeModel(new BrowserTreeModelItem(root))
{
    subscribe(root);
    showChildren(getRootItem());
}

BrowserTreeModel::~BrowserTreeModel() = default;

bool BrowserTreeModel::subscribe(AbstractTreeItem* item)
{
    if (!item)
        return false;
    if (auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item))
        connectRows(widget, this);
    else if (auto* object = dynamic_cast<AbstractTreeItemQObject*>(item))
        connectRows(object, this);
    else if (auto* other = dynamic_cast<AbstractTreeItemQWidget*>(item))
        connectRows(other, this);
    else
        return false;
    return true;
}

void BrowserTreeModel::unsubscribe(AbstractTreeItem* item)
{
    // The children go with their parent: none keeps a connection.
    for (int i = 0; i < item->getTreeItemChildCount(); ++i)
        if (AbstractTreeItem* child = item->getTreeItemChildAt(i))
            unsubscribe(child);
    if (QObject* object = rowObject(item))
        QObject::disconnect(object, nullptr, this, nullptr);
    else
        reportUnknown(item);
}

// Rows for the children the node's item has now. An item may join the tree
// with a subtree (a moved or cloned item): its children are not announced
// one by one, so their rows are made here.
void BrowserTreeModel::showChildren(AbstractTreeModelItem* node)
{
    AbstractTreeItem* item = node->getItem();
    if (!item)
        return;
    for (int i = 0; i < item->getTreeItemChildCount(); ++i) {
        if (AbstractTreeModelItem* child = makeNode(item->getTreeItemChildAt(i)))
            node->insertChild(node->childCount(), child);
    }
}

AbstractTreeModelItem* BrowserTreeModel::makeNode(AbstractTreeItem* item)
{
    if (!item)
        return nullptr;
    if (!subscribe(item)) {
        reportUnknown(item);
        return nullptr;
    }
    auto* node = new BrowserTreeModelItem(item);
    showChildren(node);
    return node;
}

AbstractTreeModelItem* BrowserTreeModel::afterRowInserted(AbstractTreeItem* item)
{
    // An insertion reported again adds no second row for the item.
    if (findIndex(item, true).isValid()) {
        subscribe(item);
        return nullptr;
    }
    return makeNode(item);
}

void BrowserTreeModel::beforeRowRemoved(AbstractTreeItem* item)
{
    if (item)
        unsubscribe(item);
}

QStringList BrowserTreeModel::mimeTypes() const
{
    return QStringList(DragPayload::signalFormat);
}

QMimeData* BrowserTreeModel::mimeData(const QModelIndexList& indexes) const
{
    auto* mime = new QMimeData();
    // One record after the other; a drop reads the first.
    QByteArray payload;
    for (const QModelIndex& index : indexes) {
        if (index.row() < 0 || index.column() < 0 || index.model() != this)
            continue;
        auto* signal = dynamic_cast<DataItem*>(getModelItem(index)->getItem());
        if (!signal)
            continue;
        const bool singleBit =
            (signal->typeId & (DataItem::TypeId_bit | DataItem::TypeId_bitfield)) != 0 && signal->dataSize == 1;
        const bool hasEnumeration = signal->getKavrioProperty(QStringLiteral("enum")).toBool();
        payload += DragPayload::signalBytes(signal->getTreeItemScopePath(), singleBit, hasEnumeration);
    }
    mime->setData(DragPayload::signalFormat, payload);
    return mime;
}
