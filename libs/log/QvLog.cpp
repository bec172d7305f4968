/*
 * Shows log texts in a plain text editor, marking errors and warnings with a prefix; appended
 * texts continue the last paragraph.
 */
#include "QvLog.h"

#include <QPlainTextEdit>
#include <QTextCursor>

QvLog_Interface* qvLog = nullptr;

QvLog::QvLog(QPlainTextEdit* editor)
    : editor(editor)
{
}

QvLog::~QvLog() = default;

void QvLog::log(QvLog_Interface::Type type, const QString& text)
{
    if (!editor)
        return;

    QString prefix;
    if (type == Type_error)
        prefix = QStringLiteral("ERROR: ");
    else if (type == Type_warning)
        prefix = QStringLiteral("Warning: ");

    if (type == Type_debug || muted)
        return;

    if (type == Type_append) {
        // insertPlainText() writes at the cursor and replaces a selection, so the cursor first
        // goes to the end, which also clears any selection.
        editor->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
        editor->insertPlainText(text);
        editor->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
        return;
    }
    // Every other value, inside the enumeration or not, is a new paragraph.
    editor->appendPlainText(prefix + text);
}
