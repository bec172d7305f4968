/*
 * Turns one brace expression into a typed action whose fields say what to run. The constructor
 * tests the fixed forms first, then the prefixes, and hands the guiById form to parseGuiById(),
 * which works on the stored text. The kind is set only once its form has been read, so a failed
 * parse keeps Kind_none beside the original text.
 */
#include "MatchEventAction.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

void logCritical(const QString& text)
{
    qCritical("%s", qUtf8Printable(text));
}

} // namespace

MatchEventAction::MatchEventAction() = default;

MatchEventAction::MatchEventAction(const QString& expression)
    : text(expression)
    , expressionCount(1)
{
    if (expression == QLatin1String("{show.connection.ui}")) {
        kind = Kind_showConnectionUi;
    } else if (expression == QLatin1String("{reset.gui}")) {
        kind = Kind_resetGui;
    } else if (expression.startsWith(QLatin1String("{script:"))) {
        static const QRegularExpression script(QStringLiteral(R"(\{script:([a-zA-Z0-9_.]+)\})"));
        const QRegularExpressionMatch match = script.match(expression);
        if (match.hasMatch()) {
            scriptPath = match.captured(1);
            kind = Kind_script;
        } else {
            logCritical(QStringLiteral("SCRIPT file not valid '%1'").arg(expression));
        }
    } else if (expression.startsWith(QLatin1String("{guiById:"))) {
        parseGuiById();
    }
}

void MatchEventAction::parseGuiById()
{
    const auto syntaxError = [this] {
        logCritical(QStringLiteral("matchEvent:Syntax error at line '%1'").arg(text));
    };
    if (!text.endsWith(QLatin1Char('}'))) {
        syntaxError();
        return;
    }
    // Drops the nine characters of the prefix and the closing brace: "{guiById:box:text=Hi}"
    // leaves "box:text=Hi".
    const QString inner = text.mid(9, text.size() - 10);
    // A value holding "=" or an empty value does not give two parts.
    const QStringList parts = inner.split(QLatin1Char('='), Qt::SkipEmptyParts);
    if (parts.size() != 2) {
        syntaxError();
        return;
    }
    QString newValue = parts.at(1).trimmed();
    const QString left = parts.at(0).trimmed();
    // The last colon divides id from property, so an id may hold colons: "a:b:text" gives "a:b"
    // and "text".
    const int colon = left.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        syntaxError();
        return;
    }
    property = left.mid(colon + 1);
    idPattern = QLatin1Char('^') + left.left(colon) + QLatin1Char('$');
    if (newValue.size() >= 2 && newValue.startsWith(QLatin1Char('"')) && newValue.endsWith(QLatin1Char('"')))
        newValue = newValue.mid(1, newValue.size() - 2);
    // The longer escape goes first: otherwise a written "\r\n" would become a line break followed
    // by a literal "\n".
    newValue.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
    newValue.replace(QLatin1String("\\r"), QLatin1String("\n"));
    value = newValue;
    kind = Kind_guiById;
}
