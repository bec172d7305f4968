#ifndef MATCHEVENTACTION_H
#define MATCHEVENTACTION_H

#include "qvkavrio_export.h"

#include <QString>

// One action of a match event, parsed from its brace expression:
// "{show.connection.ui}", "{reset.gui}", "{script:name}" or
// "{guiById:id:property=value}". A malformed expression is reported and kept
// as an action that does nothing.
class QVKAVRIO_EXPORT MatchEventAction
{
public:
    enum Kind : int
    {
        Kind_none = 0,
        Kind_showConnectionUi = 1,
        Kind_resetGui = 2,
        Kind_script = 3,
        Kind_guiById = 4
    };

    // The empty action: no expression, no kind.
    MatchEventAction();
    // Parses one brace expression; errors go to Qt's critical channel.
    explicit MatchEventAction(const QString& expression);

    QString text;
    int expressionCount = 0;
    Kind kind = Kind_none;
    QString scriptPath;
    // "^" + id + "$": the id is itself a pattern over GUI item ids.
    QString idPattern;
    QString property;
    QString value;

private:
    void parseGuiById();
};

#endif // MATCHEVENTACTION_H
