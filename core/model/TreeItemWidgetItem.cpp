#include "TreeItemWidgetItem.h"

#include "AbstractTreeItem.h"
#include "KavrioProperty.h"

#include <QLabel>
#include <QLineEdit>
#include <QValidator>

TreeItemWidgetItem::TreeItemWidgetItem(AbstractTreeItem* owner, KavrioProperty* property, QWidget* parentWidget)
    : owner(owner)
    , property(property)
{
    label = new QLabel(property->getName(), parentWidget);
    lineEdit = new QLineEdit(parentWidget);
    lineEdit->setToolTip(property->getDoc());
    label->setToolTip(property->getDoc());
    connect(lineEdit.data(), &QLineEdit::textEdited, this, &TreeItemWidgetItem::onTextEdited);
    connect(lineEdit.data(), &QLineEdit::editingFinished, this, &TreeItemWidgetItem::onEditingFinished);
    refresh();
}

TreeItemWidgetItem::~TreeItemWidgetItem() = default;

QLabel* TreeItemWidgetItem::getLabel() const
{
    return label.data();
}

QWidget* TreeItemWidgetItem::getEditor() const
{
    return lineEdit.data();
}

void TreeItemWidgetItem::refresh()
{
    if (!lineEdit)
        return;
    lineEdit->setEnabled(property->isWritable());
    lineEdit->setText(property->encodeValue(owner->getKavrioProperty(property->getName())));
    lineEdit->setStyleSheet(QString());
}

void TreeItemWidgetItem::onTextEdited(const QString& text)
{
    QValidator* validator = property->getValidator();
    if (!validator || !lineEdit)
        return;
    QString probe = text;
    int position = 0;
    const bool accepted = validator->validate(probe, position) == QValidator::Acceptable;
    lineEdit->setStyleSheet(accepted ? QStringLiteral("color:green;") : QStringLiteral("color:red;"));
}

void TreeItemWidgetItem::onEditingFinished()
{
    if (!lineEdit || !property->isWritable())
        return;
    const QString text = lineEdit->text();
    if (text == property->encodeValue(owner->getKavrioProperty(property->getName())))
        return;
    // The owner may close its editor (and this row) while it takes the value.
    QPointer<TreeItemWidgetItem> self(this);
    owner->setKavrioProperty(property->getName(), property->decodeValue(text));
    if (self)
        refresh();
}
