#include "NestedLoopGuard.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <utility>

namespace {

struct WaitingWork
{
    QPointer<QObject> context;
    std::function<void()> work;
};

int loopDepth = 0;
QList<WaitingWork> waiting;

// Queued rather than called: the guard goes while its loop's caller is still
// on the stack, and the work must not run under that caller's feet either.
void post(QObject* context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace

NestedLoopGuard::NestedLoopGuard()
{
    ++loopDepth;
}

NestedLoopGuard::~NestedLoopGuard()
{
    if (--loopDepth > 0)
        return;
    const QList<WaitingWork> due = std::exchange(waiting, {});
    for (const WaitingWork& entry : due) {
        if (entry.context)
            post(entry.context, entry.work);
    }
}

bool NestedLoopGuard::putOff(QObject* context, std::function<void()> work)
{
    if (loopDepth == 0)
        return false;
    if (context)
        waiting.append({context, std::move(work)});
    return true;
}
