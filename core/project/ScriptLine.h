#ifndef SCRIPTLINE_H
#define SCRIPTLINE_H

#include "qvkavrio_export.h"

#include <QString>
#include <QStringList>

// The text form of the project's script language: how a text falls into
// lines, which form a line has, and how an assignment is taken apart. What a
// line does is ScriptExecutor's business; nothing here acts on a project.
class QVKAVRIO_EXPORT ScriptLine
{
public:
    enum Form
    {
        Form_run,
        Form_script,
        Form_openProject,
        Form_styleSheet,
        Form_guiById,
        Form_protocol,
        Form_comment,
        Form_empty,
        Form_signal
    };

    // An assignment taken apart: target (signal path, GUI item id pattern or
    // protocol name), property (empty for a signal's value) and value, with
    // the value's enclosing double quotes removed but no escape translated.
    struct Assignment
    {
        QString target;
        QString property;
        QString value;
        bool hasProperty = false;
    };

    // The text's lines: split at line feeds, trimmed, empty ones dropped.
    static QStringList lines(const QString& text);
    // The form of a trimmed line, by its first characters.
    static Form classify(const QString& line);
    // The argument of a run, script, open-project or style-sheet command
    // (capture 1 of its pattern anywhere in the line); false when the line
    // does not match.
    static bool commandArgument(Form form, const QString& line, QString& argument);
    // False when the line is malformed for its form (a GUI item, protocol or
    // signal assignment).
    static bool parseAssignment(Form form, const QString& line, Assignment& assignment);
    // The escapes of a value for a property ("\r\n" and "\r" become line
    // feeds) and of a value for a signal ("\r" becomes a carriage return).
    static QString propertyValue(const QString& value);
    static QString signalValue(const QString& value);
};

#endif // SCRIPTLINE_H
