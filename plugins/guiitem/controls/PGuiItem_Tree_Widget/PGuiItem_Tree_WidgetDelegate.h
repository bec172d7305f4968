#ifndef PGUIITEM_TREE_WIDGETDELEGATE_H
#define PGUIITEM_TREE_WIDGETDELEGATE_H

#include <QStyledItemDelegate>

class DataItem;

// Edits the value cells of the tree view item: a signal with its
// enumeration switched on is edited with a combo box of the entries' titles
// that writes the chosen entry's value; every other cell with Qt's editor.
class PGuiItem_Tree_WidgetDelegate : public QStyledItemDelegate
{
public:
    explicit PGuiItem_Tree_WidgetDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // A combo box with no entry chosen (the value was no entry and the user
    // chose none) writes nothing: the signal keeps its value.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    enum class EditorKind
    {
        Standard,
        Enumeration
    };

    // The signal the cell shows (null for other rows) and the editor it
    // takes.
    static DataItem* dataItemAt(const QModelIndex& index, EditorKind& kind);
};

#endif // PGUIITEM_TREE_WIDGETDELEGATE_H
