#include "PGuiItem_Tree_WidgetDelegate.h"

#include "AbstractTreeItem.h"
#include "BrowserTreeModelItem.h"
#include "DataItem.h"

#include <QComboBox>

PGuiItem_Tree_WidgetDelegate::PGuiItem_Tree_WidgetDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

DataItem* PGuiItem_Tree_WidgetDelegate::dataItemAt(const QModelIndex& index, EditorKind& kind)
{
    kind = EditorKind::Standard;
    if (!index.isValid())
        return nullptr;
    const QVariant pointer = index.model()->data(index, BrowserTreeModelItem::ObjectPointerRole);
    if (!pointer.canConvert<AbstractTreeItem*>())
        return nullptr;
    auto* signal = dynamic_cast<DataItem*>(pointer.value<AbstractTreeItem*>());
    if (signal && signal->hasEnum())
        kind = EditorKind::Enumeration;
    return signal;
}

QWidget* PGuiItem_Tree_WidgetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                    const QModelIndex& index) const
{
    EditorKind kind;
    DataItem* signal = dataItemAt(index, kind);
    if (kind == EditorKind::Standard)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* editor = new QComboBox(parent);
    for (const KavrioProperty_EnumItem* entry : signal->getEnum().getItems())
        editor->insertItem(editor->count(), entry->title, QVariant(qulonglong(entry->data)));
    return editor;
}

// The combo box is only ever made for an enumerated signal: it is told by
// its class, so that an enumeration switched on or off while the editor is
// open still reads the editor as what it is.
void PGuiItem_Tree_WidgetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // -1 when the value is no entry: no entry is shown as chosen.
    combo->setCurrentIndex(combo->findData(index.model()->data(index, Qt::EditRole)));
}

void PGuiItem_Tree_WidgetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (combo->currentIndex() < 0)
        return;
    model->setData(index, combo->currentData(Qt::UserRole), Qt::EditRole);
}

void PGuiItem_Tree_WidgetDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                        const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
