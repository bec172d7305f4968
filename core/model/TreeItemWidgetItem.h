#ifndef TREEITEMWIDGETITEM_H
#define TREEITEMWIDGETITEM_H

#include "qvkavrio_export.h"

#include <QObject>
#include <QPointer>

class AbstractTreeItem;
class KavrioProperty;
class QLabel;
class QLineEdit;
class QWidget;

// One row of a property editor: the label and the editor of one property of
// the owner. The row shows the value as one-line text (encodeValue), colours
// the text by the property's validator while it is edited and writes it back
// through the owner (decodeValue) when editing finishes.
class QVKAVRIO_EXPORT TreeItemWidgetItem : public QObject
{
    Q_OBJECT

public:
    // The widgets are children of parentWidget; the row object belongs to
    // the property editor.
    TreeItemWidgetItem(AbstractTreeItem* owner, KavrioProperty* property, QWidget* parentWidget);
    ~TreeItemWidgetItem() override;

    // Shows the owner's current value.
    void refresh();

    QLabel* getLabel() const;
    QWidget* getEditor() const;
    KavrioProperty* getProperty() const { return property; }

private slots:
    void onTextEdited(const QString& text);
    void onEditingFinished();

private:
    AbstractTreeItem* owner;
    KavrioProperty* property;
    QPointer<QLabel> label;
    QPointer<QLineEdit> lineEdit;
};

#endif // TREEITEMWIDGETITEM_H
