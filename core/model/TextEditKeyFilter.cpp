#include "TextEditKeyFilter.h"

#include "TreeItemWidgetItem.h"

#include <QKeyEvent>
#include <QTextEdit>

TextEditKeyFilter::TextEditKeyFilter(TreeItemWidgetItem* row)
    : QObject(row)
    , row(row)
{
}

TextEditKeyFilter::~TextEditKeyFilter() = default;

bool TextEditKeyFilter::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(object, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (keyEvent->key() != Qt::Key_Return && keyEvent->key() != Qt::Key_Enter)
        return QObject::eventFilter(object, event);
    auto* textEdit = qobject_cast<QTextEdit*>(object);
    if (!textEdit)
        return QObject::eventFilter(object, event);

    if (keyEvent->modifiers() & Qt::AltModifier)
        textEdit->insertPlainText(QStringLiteral("\r"));
    else
        // The owner may close the editor while it takes the text, and this
        // filter goes with its row: nothing here is touched afterwards.
        row->commitTextEdit();
    return true;
}
