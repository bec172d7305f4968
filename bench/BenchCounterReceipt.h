#ifndef BENCHCOUNTERRECEIPT_H
#define BENCHCOUNTERRECEIPT_H

#include <QtGlobal>

// What a frame reader does with a frame's first byte: count it and check it
// against the low byte of the counter the peer put in that frame.
struct BenchCounterReceipt
{
    void take(quint8 firstByte)
    {
        if (firstByte != quint8(received))
            inOrder = false;
        ++received;
    }
    qint64 received = 0;
    bool inOrder = true;
};

#endif // BENCHCOUNTERRECEIPT_H
