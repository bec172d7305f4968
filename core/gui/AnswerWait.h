#ifndef ANSWERWAIT_H
#define ANSWERWAIT_H

#include "qvkavrio_export.h"

// How long another program may take to answer for an item moved into it:
// a move into another program's window waits that long for the program's
// answer, and a server item moved in from another program waits that long
// for the name the other program's item still holds. One wait for both, so
// that the two sides of a move give up together.
//
// GUI thread only.
class QVKAVRIO_EXPORT AnswerWait
{
public:
    static constexpr int defaultMs = 30000;

    // In milliseconds, defaultMs unless set; tests shorten it. Counts for
    // the waits that begin afterwards.
    static int milliseconds();
    static void setMilliseconds(int milliseconds);
};

#endif // ANSWERWAIT_H
