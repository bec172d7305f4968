#include "XdndAnswers.h"

#include "AnswerWait.h"
#include "EditRefusals.h"

#include <QDebug>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace {

void say(const QString& line)
{
    qCWarning(editRefusals).noquote() << line;
}

void sayGone(const QString& name)
{
    say(QStringLiteral("%1 stays in this window: the other program's window went away before it answered the drop")
            .arg(name));
}

bool contains(const std::vector<XdndAnswers::Window>& windows, XdndAnswers::Window window)
{
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

} // namespace

XdndAnswers::XdndAnswers(QObject* parent)
    : QObject(parent)
{
}

XdndAnswers::~XdndAnswers() = default;

void XdndAnswers::pressed()
{
    // A text widget's drag whose release went unseen has ended by now.
    if (!running && !foreignTalkers.empty())
        foreignDropUnseen();
    foreignTalkers.clear();
    foreignCanDrop = false;
    buttonDown = true;
}

void XdndAnswers::statusFrom(Window window, bool accepts)
{
    talkedTo(window);
    if (running)
        return;
    // After the release a status answers a position of a drag that has
    // ended.
    if (!buttonDown)
        return;
    const Key key(window, generationOf(window));
    if (std::find(foreignTalkers.begin(), foreignTalkers.end(), key) == foreignTalkers.end())
        foreignTalkers.push_back(key);
    // Qt drops at the release only when the last status it heard took the
    // drop, whichever window sent it.
    foreignCanDrop = accepts;
}

void XdndAnswers::talkedTo(Window window)
{
    talked.insert(Key(window, generationOf(window)));
}

void XdndAnswers::dragStarts()
{
    if (!foreignTalkers.empty())
        foreignDropUnseen();
    running = true;
    releaseSeen = false;
    releaseMark = -1;
    held.clear();
    dueAtEnd.clear();
}

void XdndAnswers::dragReleased()
{
    buttonDown = false;
    if (running && releaseMark < 0) {
        releaseMark = int(held.size());
        releaseSeen = true;
    }
}

quint64 XdndAnswers::generationAtRelease(Window window) const
{
    // Ends of the window that came after the release are still held, and
    // end this drop too when taken in.
    quint64 generation = generationOf(window);
    if (running) {
        const std::size_t from = releaseMark < 0 ? 0 : std::size_t(releaseMark);
        for (std::size_t index = from; index < held.size(); ++index) {
            if (held[index].gone && held[index].window == window && generation > 0)
                --generation;
        }
    }
    return generation;
}

void XdndAnswers::takeHeldBefore(const std::vector<Window>& keptBack)
{
    if (!running)
        return;
    // With the release unseen, nothing is known to have come before it.
    const std::size_t mark = releaseMark < 0 ? 0 : std::size_t(releaseMark);
    std::vector<Held> events;
    events.swap(held);
    std::vector<Held> kept;
    for (std::size_t index = 0; index < events.size(); ++index) {
        if (index >= mark && contains(keptBack, events[index].window))
            kept.push_back(events[index]);
        else
            take(events[index]);
    }
    held.swap(kept);
    if (releaseMark >= 0)
        releaseMark = 0;
}

quint64 XdndAnswers::dropped(Window window, const Move* move)
{
    // What came before the release goes to the drops it may be meant for,
    // this one not among them.
    takeHeldBefore({window});
    const Key key(window, generationAtRelease(window));
    talked.insert(key);
    if (running && !releaseSeen) {
        // Answers of the window held while the drag ran may have come
        // before or after the drop: none of them can be paired.
        for (const Held& event : held) {
            if (!event.gone && event.window == window && event.generation == key.second) {
                makeUnsure(key);
                break;
            }
        }
    }
    const Move* carried = move && move->context ? move : nullptr;
    // Taken as a move by another program just now (its answer came before
    // this drag's release), the item is on its way out.
    if (carried && std::find(leaving.begin(), leaving.end(), carried->context) != leaving.end()) {
        say(QStringLiteral("%1 was not moved again: another program has taken it as a move; the other program may "
                           "hold a copy of it")
                .arg(carried->name));
        carried = nullptr;
    }
    // Moved again while another program may still take it, the item would
    // end up in two programs: this drop moves nothing, and says so.
    if (carried && carried->waiting) {
        const QString waits = carried->waiting(carried->context.data());
        if (!waits.isEmpty()) {
            say(QStringLiteral("%1; the other program may hold a copy of it").arg(waits));
            carried = nullptr;
        }
    }
    Target& target = targets[key];
    if (target.unsure && !carried) {
        // No answer of the window counts: a drop that moves nothing has
        // nothing to wait for.
        return 0;
    }
    Drop drop;
    drop.serial = nextSerial++;
    if (carried) {
        drop.isMove = true;
        drop.move = *carried;
    }
    drop.wait = AnswerWait::milliseconds();
    drop.heardAtFiling = target.heard;
    const quint64 serial = drop.serial;
    const int wait = drop.wait;
    target.drops.push_back(std::move(drop));
    if (target.drops.size() > 1)
        target.mixed = true;
    // Every drop has its wait: a window that lets one go unanswered keeps
    // the others of its group unsure, whatever the drop was.
    if (!waitsByHand)
        QTimer::singleShot(wait, this, [this, serial] { waitRanOut(serial); });
    return serial;
}

void XdndAnswers::droppedSomewhere(const std::vector<Window>& mayHaveTaken, const Move* move)
{
    takeHeldBefore(mayHaveTaken);
    for (const Window window : mayHaveTaken) {
        const Key key(window, generationAtRelease(window));
        talked.insert(key);
        makeUnsure(key);
    }
    if (!move || !move->context)
        return;
    say(QStringLiteral("%1 stays in this window: this program can not tell which window took the drop; the other "
                       "program may hold a copy of it")
            .arg(move->name));
}

void XdndAnswers::dragEnded()
{
    running = false;
    releaseMark = -1;
    releaseSeen = false;
    buttonDown = false;
    std::vector<Held> events;
    events.swap(held);
    for (const Held& event : events)
        take(event);
    std::vector<quint64> due;
    due.swap(dueAtEnd);
    for (const quint64 serial : due)
        waitRanOut(serial);
}

void XdndAnswers::foreignDragReleased(ReleasedOver over, Window window)
{
    buttonDown = false;
    if (running || foreignTalkers.empty())
        return;
    std::vector<Key> talkers;
    talkers.swap(foreignTalkers);
    // Refused by the last status Qt heard, the drag dropped nowhere.
    if (!foreignCanDrop)
        return;
    switch (over) {
    case ReleasedOver::nothing:
        break;
    case ReleasedOver::window:
        makeUnsure(Key(window, generationOf(window)));
        break;
    case ReleasedOver::unknown:
        for (const Key& talker : talkers)
            makeUnsure(talker);
        break;
    }
}

void XdndAnswers::foreignDropUnseen()
{
    std::vector<Key> talkers;
    talkers.swap(foreignTalkers);
    buttonDown = false;
    if (!foreignCanDrop)
        return;
    // Each in the generation it talked to.
    for (const Key& talker : talkers)
        makeUnsure(talker);
}

void XdndAnswers::answered(Window window, bool takenAsMove)
{
    const quint64 generation = generationOf(window);
    // Only a drop brings an answer: a window that a text widget's drag
    // talked to, the drag's release unseen, may be answering its drop (or
    // an older one, which can then not be told from that drag's).
    if (!running && foreignCanDrop) {
        const Key key(window, generation);
        if (std::find(foreignTalkers.begin(), foreignTalkers.end(), key) != foreignTalkers.end())
            makeUnsure(key);
    }
    if (running)
        held.push_back({window, generation, false, takenAsMove});
    else
        takeAnswer(window, generation, takenAsMove);
}

void XdndAnswers::windowGone(Window window)
{
    const quint64 generation = ++generations[window];
    if (running)
        held.push_back({window, generation, true, false});
    else
        takeGone(window, generation);
}

void XdndAnswers::makeUnsure(const Key& key)
{
    Target& target = targets[key];
    target.unsure = true;
    // Only moves that have not said they stay wait for anything from now
    // on.
    target.drops.erase(std::remove_if(target.drops.begin(), target.drops.end(),
                                      [](const Drop& drop) { return !drop.isMove || drop.told; }),
                       target.drops.end());
    // Unsure until it ends: its end is to be seen.
    if (endWatch && key.second == generationOf(key.first) && !endWatch(key.first))
        windowGone(key.first);
}

void XdndAnswers::itemMovedInWindow(const QObject* from, QObject* to)
{
    if (!from || !to || from == to)
        return;
    for (Target& target : targets) {
        for (Drop& drop : target.drops) {
            if (drop.isMove && drop.move.context == from)
                drop.move.context = to;
        }
    }
}

bool XdndAnswers::hasDropsAt(Window window) const
{
    for (auto found = targets.begin(); found != targets.end(); ++found) {
        if (found.key().first == window && !found->drops.empty())
            return true;
    }
    return false;
}

bool XdndAnswers::anyDrop(const QObject* context, bool overdueToo) const
{
    if (!context)
        return false;
    for (const Target& target : targets) {
        // No answer of an unsure window or of a group can take an item.
        if (target.unsure || target.mixed)
            continue;
        for (const Drop& drop : target.drops) {
            if (drop.isMove && !drop.told && (overdueToo || !drop.overdue) && drop.move.context == context)
                return true;
        }
    }
    return false;
}

bool XdndAnswers::isPending(const QObject* context) const
{
    return anyDrop(context, false);
}

bool XdndAnswers::mayStillLeave(const QObject* context) const
{
    return anyDrop(context, true);
}

void XdndAnswers::take(const Held& event)
{
    if (event.gone)
        takeGone(event.window, event.generation);
    else
        takeAnswer(event.window, event.generation, event.takenAsMove);
}

void XdndAnswers::takeAnswer(Window window, quint64 generation, bool takenAsMove)
{
    const Key key(window, generation);
    // A window no drag talked to got no drop of this program.
    if (!talked.contains(key))
        return;
    const auto found = targets.find(key);
    // A drop this program did not follow (made before its first drag was
    // followed, or to a window that has ended since) has nothing waiting.
    if (found == targets.end())
        return;
    Target& target = *found;
    ++target.heard;
    if (target.unsure) {
        if (!takenAsMove)
            return;
        for (Drop& drop : target.drops)
            tellUnsure(drop, QStringLiteral("another drag of this program went to the same window, so which drop "
                                            "the other program took is not known"));
        target.drops.clear();
        return;
    }
    if (target.drops.empty()) {
        targets.erase(found);
        return;
    }
    if (!target.mixed) {
        // The window's one drop: the answer is its own.
        const Drop drop = target.drops.front();
        targets.erase(found);
        if (!drop.isMove || !takenAsMove || drop.told)
            return;
        if (drop.move.context) {
            letGo(drop, drop.overdueSaid);
        } else {
            say(QStringLiteral("%1 was taken as a move by the other program after it had gone from this window: the "
                               "other program now holds a copy of it")
                    .arg(drop.move.name));
        }
        return;
    }
    ++target.answers;
    if (takenAsMove) {
        for (Drop& drop : target.drops)
            tellUnsure(drop, QStringLiteral("the other program had more than one drop of this program to answer "
                                            "and took one of them as a move without saying which"));
    }
    if (target.answers >= int(target.drops.size()))
        targets.erase(found);
}

void XdndAnswers::takeGone(Window window, quint64 generation)
{
    for (auto found = targets.begin(); found != targets.end();) {
        if (found.key().first != window || found.key().second >= generation) {
            ++found;
            continue;
        }
        for (const Drop& drop : found->drops) {
            // A move that said it stays has its line; one whose window
            // answered something since may have had its answer.
            if (drop.isMove && !drop.overdueSaid && !drop.told && drop.move.context
                && found->heard == drop.heardAtFiling)
                sayGone(drop.move.name);
        }
        found = targets.erase(found);
    }
    for (auto key = talked.begin(); key != talked.end();) {
        if (key->first == window && key->second < generation)
            key = talked.erase(key);
        else
            ++key;
    }
}

void XdndAnswers::waitRanOut(quint64 serial)
{
    // Answers held by a drag may be this drop's: looked at once they are
    // taken.
    if (running) {
        dueAtEnd.push_back(serial);
        return;
    }
    for (Target& target : targets) {
        for (Drop& drop : target.drops) {
            if (drop.serial != serial)
                continue;
            if (drop.overdue)
                return;
            drop.overdue = true;
            // Said only while true: the window has said nothing since.
            if (!drop.isMove || drop.told || !drop.move.context || target.heard != drop.heardAtFiling)
                return;
            drop.overdueSaid = true;
            say(QStringLiteral("%1 stays in this window: the other program has not said within %2 s whether it took "
                               "it as a move")
                    .arg(drop.move.name)
                    .arg(drop.wait / 1000.0));
            return;
        }
    }
}

void XdndAnswers::letGo(const Drop& drop, bool afterAll)
{
    // The other program holds the item now: it leaves this window, even
    // after the log said it would stay.
    if (afterAll)
        say(QStringLiteral("%1 was taken as a move by the other program after all: it leaves this window")
                .arg(drop.move.name));
    // The platform reads the same message after this to free its drag; the
    // item goes once that is over, and is asked then whether it may leave:
    // an item busy meanwhile stays, and the other program has a copy of it.
    const Move move = drop.move;
    leaving.erase(std::remove_if(leaving.begin(), leaving.end(), [](const QPointer<QObject>& item) { return item.isNull(); }),
                  leaving.end());
    leaving.push_back(move.context);
    QPointer<XdndAnswers> self(this);
    QMetaObject::invokeMethod(
        move.context.data(),
        [self, move] {
            QObject* item = move.context.data();
            if (self)
                self->leaving.erase(std::remove(self->leaving.begin(), self->leaving.end(), move.context),
                                    self->leaving.end());
            if (!item)
                return;
            if (self)
                self->asking = true;
            const QString refusal = move.refusal ? move.refusal(item) : QString();
            if (self)
                self->asking = false;
            if (refusal.isEmpty()) {
                if (move.moved)
                    move.moved(item);
                return;
            }
            say(QStringLiteral("%1; the other program now holds a copy of it").arg(refusal));
        },
        Qt::QueuedConnection);
}

void XdndAnswers::tellUnsure(Drop& drop, const QString& why)
{
    // One line per move: an overdue one has said that its item stays.
    if (!drop.isMove || drop.told || drop.overdueSaid)
        return;
    drop.told = true;
    // An item gone meanwhile (replaced, deleted) may live on there too.
    if (!drop.move.context)
        say(QStringLiteral("%1 had gone from this window: %2; it may hold a copy of it").arg(drop.move.name, why));
    else
        say(QStringLiteral("%1 stays in this window: %2; it may hold a copy of it").arg(drop.move.name, why));
}
