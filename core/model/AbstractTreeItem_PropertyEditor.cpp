#include "AbstractTreeItem_PropertyEditor.h"

#include "AbstractTreeItem.h"
#include "KavrioProperty.h"
#include "TreeItemWidgetItem.h"

#include <QFormLayout>
#include <QLabel>
#include <QTextEdit>
#include <QWidget>

namespace {
// Rows are built for the properties the program itself writes.
const Version programVersion = Version::program();
} // namespace

AbstractTreeItem_PropertyEditor::AbstractTreeItem_PropertyEditor(AbstractTreeItem* owner)
    : owner(owner)
{
}

AbstractTreeItem_PropertyEditor::~AbstractTreeItem_PropertyEditor()
{
    close();
    owner = nullptr;
}

bool AbstractTreeItem_PropertyEditor::isOpen() const
{
    return !widget.isNull();
}

QWidget* AbstractTreeItem_PropertyEditor::getWidget() const
{
    return widget.data();
}

QTextEdit* AbstractTreeItem_PropertyEditor::getStateView() const
{
    return stateView.data();
}

QWidget* AbstractTreeItem_PropertyEditor::createWidget()
{
    close();
    if (!owner)
        return nullptr;

    auto* editor = new QWidget;
    auto* form = new QFormLayout(editor);
    for (KavrioProperty* property : owner->getKavrioProperties()) {
        if (!property->isEnabled() || !property->isValidForVersion(programVersion))
            continue;
        auto* row = new TreeItemWidgetItem(owner, property, editor);
        form->addRow(row->getLabel(), row->getEditor());
        rows.append(row);
    }
    auto* state = new QTextEdit(editor);
    state->setReadOnly(true);
    state->setHtml(owner->getState());
    form->addRow(state);

    widget = editor;
    stateView = state;
    return editor;
}

void AbstractTreeItem_PropertyEditor::close()
{
    deleteRows();
    if (widget)
        widget->deleteLater();
    widget = nullptr;
    stateView = nullptr;
}

void AbstractTreeItem_PropertyEditor::refresh()
{
    if (!widget || !owner)
        return;
    owner->resetTreeItem();
    for (TreeItemWidgetItem* row : rows)
        row->refresh();
    if (stateView)
        stateView->setHtml(owner->getState());
}

void AbstractTreeItem_PropertyEditor::deleteRows()
{
    qDeleteAll(rows);
    rows.clear();
}
