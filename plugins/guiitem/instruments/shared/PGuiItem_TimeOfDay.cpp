#include "PGuiItem_TimeOfDay.h"

#include "Signal_Data.h"

namespace {
// Everything runs on the GUI thread, so a plain static is enough.
bool pinned = false;
QTime pinnedTime;
}

QTime PGuiItem_TimeOfDay::now()
{
    // The signal records' clock: QTime::currentTime() asks the C library
    // for the time zone on every call, which costs more than a whole tick.
    return pinned ? pinnedTime : QTime::fromMSecsSinceStartOfDay(Signal_Data::currentTime());
}

void PGuiItem_TimeOfDay::pin(const QTime& time)
{
    pinned = true;
    pinnedTime = time;
}

void PGuiItem_TimeOfDay::unpin()
{
    pinned = false;
    pinnedTime = QTime();
}

bool PGuiItem_TimeOfDay::isPinned()
{
    return pinned;
}
