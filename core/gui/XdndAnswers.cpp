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

} // namespace

XdndAnswers::XdndAnswers(QObject* parent)
    : QObject(parent)
{
}

XdndAnswers::~XdndAnswers() = default;

void XdndAnswers::dragStarts()
{
    running = true;
    releaseMark = -1;
    held.clear();
}

void XdndAnswers::dragReleased()
{
    if (running && releaseMark < 0)
        releaseMark = int(held.size());
}

void XdndAnswers::dropped(Window window, const Move* move)
{
    // The window's generation at the release: ends of it that came after
    // the release are held, and end this drop too when taken in.
    quint64 generation = generationOf(window);
    if (running && releaseMark >= 0) {
        for (std::size_t index = std::size_t(releaseMark); index < held.size(); ++index) {
            if (held[index].gone && held[index].window == window && generation > 0)
                --generation;
        }
    }
    const Key key(window, generation);
    Target& target = targets[key];
    if (target.unsure && !move) {
        // No answer of the window counts: a drop that moves nothing has
        // nothing to wait for.
        return;
    }
    Drop drop;
    drop.serial = nextSerial++;
    if (move) {
        drop.isMove = true;
        drop.move = *move;
    }
    const quint64 serial = drop.serial;
    target.drops.push_back(std::move(drop));
    if (target.drops.size() > 1)
        target.mixed = true;
    // Every drop has its wait: a window that lets one go unanswered keeps
    // the others of its group unsure, whatever the drop was.
    const int wait = AnswerWait::milliseconds();
    QTimer::singleShot(wait, this, [this, key, serial, wait] { overdue(key, serial, wait); });
}

void XdndAnswers::droppedSomewhere(const Move* move)
{
    if (!move || !move->context)
        return;
    say(QStringLiteral("%1 stays in this window: this program can not tell which window took the drop; the other "
                       "program may hold a copy of it")
            .arg(move->name));
}

void XdndAnswers::droppedSomewhere(const std::vector<Window>& mayHaveTaken, const Move* move)
{
    Q_UNUSED(mayHaveTaken);
    droppedSomewhere(move);
}

void XdndAnswers::talkedTo(Window window)
{
    Q_UNUSED(window);
}

void XdndAnswers::dragEnded()
{
    running = false;
    releaseMark = -1;
    std::vector<Held> events;
    events.swap(held);
    for (const Held& event : events) {
        if (event.gone)
            takeGone(event.window, event.generation);
        else
            takeAnswer(event.window, event.generation, event.takenAsMove);
    }
}

void XdndAnswers::answered(Window window, bool takenAsMove)
{
    const quint64 generation = generationOf(window);
    // While a drag runs, the answer may be to its drop, which exec() has
    // not filed yet: it waits for the drag's end.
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

void XdndAnswers::foreignDragReleasedOver(Window window)
{
    Target& target = targets[Key(window, generationOf(window))];
    target.unsure = true;
    // Only moves wait for anything from now on.
    target.drops.erase(std::remove_if(target.drops.begin(), target.drops.end(),
                                      [](const Drop& drop) { return !drop.isMove || drop.told; }),
                       target.drops.end());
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

bool XdndAnswers::isPending(const QObject* context) const
{
    if (!context)
        return false;
    for (const Target& target : targets) {
        for (const Drop& drop : target.drops) {
            if (drop.isMove && !drop.overdue && !drop.told && drop.move.context == context)
                return true;
        }
    }
    return false;
}

void XdndAnswers::takeAnswer(Window window, quint64 generation, bool takenAsMove)
{
    const auto found = targets.find(Key(window, generation));
    // A drop this program did not follow (made before its first drag was
    // followed, or to a window that has ended since) has nothing waiting.
    if (found == targets.end())
        return;
    Target& target = *found;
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
        if (drop.isMove && takenAsMove && drop.move.context && !drop.told)
            letGo(drop, drop.overdue);
        return;
    }
    ++target.answers;
    if (takenAsMove) {
        ++target.moveAnswers;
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
            // An overdue move has said already that its item stays.
            if (drop.isMove && !drop.overdue && !drop.told && drop.move.context)
                sayGone(drop.move.name);
        }
        found = targets.erase(found);
    }
}

void XdndAnswers::overdue(const Key& key, quint64 serial, int wait)
{
    const auto found = targets.find(key);
    if (found == targets.end())
        return;
    for (Drop& drop : found->drops) {
        if (drop.serial != serial)
            continue;
        drop.overdue = true;
        if (!drop.isMove || drop.told || !drop.move.context)
            return;
        say(QStringLiteral("%1 stays in this window: the other program has not said within %2 s whether it took it "
                           "as a move")
                .arg(drop.move.name)
                .arg(wait / 1000.0));
        return;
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
    QPointer<XdndAnswers> self(this);
    QMetaObject::invokeMethod(
        move.context.data(),
        [self, move] {
            QObject* item = move.context.data();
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
    if (!drop.isMove || drop.told || !drop.move.context)
        return;
    drop.told = true;
    say(QStringLiteral("%1 stays in this window: %2; it may hold a copy of it").arg(drop.move.name, why));
}
