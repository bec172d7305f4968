#ifndef MATCHEVENTTABLE_H
#define MATCHEVENTTABLE_H

#include "MatchEventAction.h"
#include "qvkavrio_export.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>
#include <vector>

// The match events of one signal: for each value the actions to run when
// the signal takes it, in the order they were written, values ascending.
class QVKAVRIO_EXPORT MatchEventTable
{
public:
    using ActionList = std::vector<std::unique_ptr<MatchEventAction>>;

    MatchEventTable();
    ~MatchEventTable();
    MatchEventTable(const MatchEventTable&) = delete;
    MatchEventTable& operator=(const MatchEventTable&) = delete;

    // Replaces the actions of a value by those of an actions text (items
    // separated by "|", the brace expression of each item taken); an empty
    // text changes nothing and gives false.
    bool set(quint64 value, const QString& actions);
    // True when the value had actions.
    bool unset(quint64 value);
    // True when the table was not empty.
    bool clear();

    bool isEmpty() const { return actions.empty(); }
    // The actions of a value, or null.
    const ActionList* find(quint64 value) const;
    // Counts every change, so that a caller firing actions notices when a
    // receiver changed the table under it.
    quint64 getRevision() const { return revision; }

    // "value => expression" lines joined by "<br/>".
    QString toString() const;

private:
    std::map<quint64, ActionList> actions;
    quint64 revision = 0;
};

#endif // MATCHEVENTTABLE_H
