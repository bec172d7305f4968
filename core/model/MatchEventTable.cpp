/*
 * Keeps a sorted map from signal values to their parsed actions, with a revision counter that
 * stamps each stored list. set() splits a text, parses its items and replaces the value's entry,
 * while unset() and clear() remove entries. A caller that runs the list from find() can compare
 * stampOf() before and after an action to learn whether that list was replaced or removed.
 */
#include "MatchEventTable.h"

#include <QRegularExpression>
#include <QStringList>

MatchEventTable::MatchEventTable() = default;

MatchEventTable::~MatchEventTable() = default;

bool MatchEventTable::set(quint64 value, const QString& text)
{
    if (text.isEmpty())
        return false;
    // From the first "{" of an item to its last "}", across line breaks too.
    static const QRegularExpression brace(QStringLiteral(R"((\{.+\}))"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QStringList items = text.split(QLatin1Char('|'));
    // The old actions go before anything is parsed: a text without braces, such as "abc", leaves
    // the value with no entry, yet the revision rises and the result is true.
    actions.erase(value);
    ++revision;
    // Parsed from the last item to the first, each put in front: the actions
    // end up, and fire, in the order they were written.
    ActionList parsed;
    for (int i = items.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch match = brace.match(items.at(i));
        if (match.hasMatch())
            parsed.insert(parsed.begin(), std::make_unique<MatchEventAction>(match.captured(1)));
    }
    if (!parsed.empty()) {
        Entry& entry = actions[value];
        entry.list = std::move(parsed);
        // The revision was raised above, so the first stamp is 1 and 0 stays free to mean no
        // actions.
        entry.stamp = revision;
    }
    return true;
}

bool MatchEventTable::unset(quint64 value)
{
    if (actions.erase(value) == 0)
        return false;
    ++revision;
    return true;
}

bool MatchEventTable::clear()
{
    if (actions.empty())
        return false;
    actions.clear();
    // Counts on instead of restarting at 0, or a list set after the clear could repeat an earlier
    // stamp.
    ++revision;
    return true;
}

const MatchEventTable::ActionList* MatchEventTable::find(quint64 value) const
{
    const auto it = actions.find(value);
    return it == actions.end() ? nullptr : &it->second.list;
}

quint64 MatchEventTable::stampOf(quint64 value) const
{
    const auto it = actions.find(value);
    return it == actions.end() ? 0 : it->second.stamp;
}

void MatchEventTable::forEachAction(
    const std::function<void(quint64 value, const MatchEventAction& action)>& visit) const
{
    for (const auto& entry : actions) {
        for (const std::unique_ptr<MatchEventAction>& action : entry.second.list)
            visit(entry.first, *action);
    }
}

QString MatchEventTable::toString() const
{
    QStringList lines;
    for (const auto& entry : actions)
        for (const auto& action : entry.second.list)
            lines << QString::number(entry.first) + QStringLiteral(" => ") + action->text;
    return lines.join(QStringLiteral("<br/>"));
}
