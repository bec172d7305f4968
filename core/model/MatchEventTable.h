#ifndef MATCHEVENTTABLE_H
#define MATCHEVENTTABLE_H

#include "MatchEventAction.h"
#include "qvkavrio_export.h"

#include <QString>
#include <QtGlobal>

#include <functional>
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
    // The actions of a value, or null. The list stays where it is until the
    // actions of that value change (changes to other values leave it).
    const ActionList* find(quint64 value) const;
    // Counts every change of the table.
    quint64 getRevision() const { return revision; }
    // Names the actions a value holds now: every setting of the value's
    // actions gets a new stamp, never used before; 0 when the value has
    // none. A caller firing a value's actions compares it after each
    // receiver to learn whether that value's actions changed under it.
    quint64 stampOf(quint64 value) const;

    // Calls `visit` with every action, values ascending, each value's
    // actions in their order.
    void forEachAction(const std::function<void(quint64 value, const MatchEventAction& action)>& visit) const;
    // "value => expression" lines joined by "<br/>".
    QString toString() const;

private:
    struct Entry
    {
        ActionList list;
        quint64 stamp = 0;
    };
    std::map<quint64, Entry> actions;
    quint64 revision = 0;
};

#endif // MATCHEVENTTABLE_H
