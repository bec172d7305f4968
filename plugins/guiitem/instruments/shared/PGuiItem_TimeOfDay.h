#ifndef PGUIITEM_TIMEOFDAY_H
#define PGUIITEM_TIMEOFDAY_H

#include <QTime>

// The one clock the generating and recording items read: the local time of
// day, unless a test has pinned it to a fixed time so that values computed
// from it can be checked exactly.
class PGuiItem_TimeOfDay
{
public:
    // The local time of day, or the pinned time while one is pinned.
    static QTime now();

    // Makes now() answer `time` until unpin(); an invalid time is answered
    // as it is.
    static void pin(const QTime& time);
    static void unpin();
    static bool isPinned();
};

#endif // PGUIITEM_TIMEOFDAY_H
