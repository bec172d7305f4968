/*
 * Takes script lines apart without acting on them. lines() yields trimmed lines and classify()
 * names the form of each; commandArgument() then extracts the argument of a command by pattern, or
 * parseAssignment() splits an assignment into its parts. Values keep their escapes until the
 * caller picks propertyValue() or signalValue().
 */
#include "ScriptLine.h"

#include <QRegularExpression>

namespace {

const QString prefixRun = QStringLiteral("{run:");
const QString prefixScript = QStringLiteral("{script:");
const QString prefixOpenProject = QStringLiteral("{openProject:");
const QString prefixStyleSheet = QStringLiteral("{loadStyleSheet:");
const QString prefixGuiById = QStringLiteral("{guiById:");
const QString prefixProtocol = QStringLiteral("{getProtByName:");

// The patterns are compiled once, on first use. Any form without a case of its own gets the
// style-sheet pattern, so callers pass only the four command forms.
const QRegularExpression& commandPattern(ScriptLine::Form form)
{
    static const QRegularExpression run(QStringLiteral("\\{run:([a-zA-Z.]+)\\}"));
    static const QRegularExpression script(QStringLiteral("\\{script:([a-zA-Z0-9_.]+)\\}"));
    static const QRegularExpression openProject(QStringLiteral("\\{openProject:([a-zA-Z0-9_.\\/:-]+)\\}"));
    static const QRegularExpression styleSheet(QStringLiteral("\\{loadStyleSheet:([a-zA-Z0-9_.\\/:-]+)\\}"));
    switch (form) {
    case ScriptLine::Form_run:
        return run;
    case ScriptLine::Form_script:
        return script;
    case ScriptLine::Form_openProject:
        return openProject;
    default:
        return styleSheet;
    }
}

} // namespace

QStringList ScriptLine::lines(const QString& text)
{
    QStringList result;
    for (const QStringRef& piece : text.splitRef(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Trimming also removes the "\r" of a Windows line end. A piece of spaces only passes
        // SkipEmptyParts, hence the second check.
        const QString line = piece.trimmed().toString();
        if (!line.isEmpty())
            result.append(line);
    }
    return result;
}

// The prefixes are case-sensitive and include the colon; none begins another, so their order
// doesn't matter.
ScriptLine::Form ScriptLine::classify(const QString& line)
{
    if (line.startsWith(prefixRun))
        return Form_run;
    if (line.startsWith(prefixScript))
        return Form_script;
    if (line.startsWith(prefixOpenProject))
        return Form_openProject;
    if (line.startsWith(prefixStyleSheet))
        return Form_styleSheet;
    if (line.startsWith(prefixGuiById))
        return Form_guiById;
    if (line.startsWith(prefixProtocol))
        return Form_protocol;
    if (line.startsWith(QLatin1Char('#')))
        return Form_comment;
    if (line.isEmpty())
        return Form_empty;
    return Form_signal;
}

bool ScriptLine::commandArgument(Form form, const QString& line, QString& argument)
{
    const QRegularExpressionMatch match = commandPattern(form).match(line);
    if (!match.hasMatch())
        return false;
    argument = match.captured(1);
    return true;
}

// For example, {guiById:btn1:text="On"} gives target btn1, property text and value On. On false,
// the assignment is left untouched.
bool ScriptLine::parseAssignment(Form form, const QString& line, Assignment& assignment)
{
    QString body = line;
    if (form != Form_signal) {
        if (!line.endsWith(QLatin1Char('}')))
            return false;
        const int prefixLength = (form == Form_guiById ? prefixGuiById : prefixProtocol).size();
        body = line.mid(prefixLength, line.size() - prefixLength - 1);
    }
    // "a=b=c" yields three pieces and "a=" only one, so both are refused; an empty value is
    // written a="".
    const QStringList pieces = body.split(QLatin1Char('='), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return false;
    const QString target = pieces.at(0).trimmed();
    QString value = pieces.at(1).trimmed();
    if (value.size() >= 1 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.size() == 1 ? QString() : value.mid(1, value.size() - 2);

    // The last colon separates the property, so a target may contain colons: "x:y:z" is property z
    // of "x:y".
    const int colon = target.lastIndexOf(QLatin1Char(':'));
    if (form != Form_signal) {
        if (colon < 0)
            return false;
        assignment.target = target.left(colon);
        assignment.property = target.mid(colon + 1);
        assignment.hasProperty = true;
    } else if (colon < 0) {
        assignment.target = target;
        assignment.property.clear();
        assignment.hasProperty = false;
    } else {
        assignment.target = target.left(colon);
        assignment.property = target.mid(colon + 1);
        // "sig:=1" has an empty property and counts as an assignment to the signal's value.
        assignment.hasProperty = !assignment.property.isEmpty();
    }
    assignment.value = value;
    return true;
}

QString ScriptLine::propertyValue(const QString& value)
{
    QString result = value;
    // The longer escape goes first; otherwise its "\r" would be replaced alone, leaving a literal
    // "\n" behind the line feed.
    result.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
    result.replace(QLatin1String("\\r"), QLatin1String("\n"));
    return result;
}

QString ScriptLine::signalValue(const QString& value)
{
    QString result = value;
    result.replace(QLatin1String("\\r"), QLatin1String("\r"));
    return result;
}
