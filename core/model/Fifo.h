#ifndef FIFO_H
#define FIFO_H

#include "qvkavrio_export.h"

#include <atomic>
#include <memory>

class QMutex;
class QSemaphore;

// Byte ring buffer between one producer and one consumer, possibly on two
// threads. Data moves only in whole elements of `granularity` bytes; read and
// write can wait for data or room, bounded by a time-out in milliseconds
// (0 never waits, negative waits without end).
//
// Waiting uses two auto-reset events (semaphores holding 0 or 2 permits) and a
// threshold per side: a waiting reader registers how many more bytes must be
// written before it is woken, a waiting writer how many must be read.
class QVKAVRIO_EXPORT Fifo
{
public:
    // Cursor over the storage, used by the two static copy helpers.
    struct TCirc
    {
        unsigned char* buffer;
        int position;
        int size;
    };

    Fifo(int size, int granularity);
    ~Fifo();

    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    // Both return the number of bytes NOT moved (0 = all moved). A trailing
    // part of `bytes` smaller than one element is never moved and is returned
    // at once, whatever the time-out.
    int read(void* data, int bytes, int timeoutMs);
    int write(const void* data, int bytes, int timeoutMs);

    // Copies, without consuming, the whole elements stored at the read
    // position, at most `bytes`; returns `bytes` minus the number copied.
    // Lock-free; for the reader's own thread.
    int next(void* data, int bytes);

    // Drops everything stored and wakes a writer that waits for room.
    // Must not run while a read or write is copying.
    void empty();

    // Bytes stored now. Exact for the reader's own thread; another thread may
    // see a value that is already out of date.
    int getCount() const { return count.load(std::memory_order_acquire); }

    // How often a call has begun to wait for data (reads) or room (writes)
    // since the buffer was made. A wait is counted once its threshold is
    // set, so whatever moves after the count is seen wakes it or not by that
    // threshold: a test acts once a call waits, or tells that none did,
    // without timing it.
    int readWaits() const { return readWaitCount.load(std::memory_order_acquire); }
    int writeWaits() const { return writeWaitCount.load(std::memory_order_acquire); }

    // The locked halves of one transfer step.
    int readBegin(int bytes);
    int readEnd(int bytes, int taken);
    int writeBegin(int bytes);
    int writeEnd(int bytes, int given);

    bool canReadCount(int bytes, int timeoutMs);
    bool canWriteCount(int bytes, int timeoutMs);
    // The most bytes that can be stored at once: whole elements only.
    int wholeCapacity() const { return size - size % granularity; }
    void readEventWhen(int bytes);

    static unsigned char* circularBufferRead(TCirc* cursor, unsigned char* data, int bytes);
    static const unsigned char* circularBufferWrite(TCirc* cursor, const unsigned char* data,
                                                    int bytes);

private:
    std::unique_ptr<unsigned char[]> buffer;
    // Atomic so that the lock-free next() sees the bytes a writer has
    // counted; every other access is made under the mutex.
    std::atomic<int> count{0};
    std::atomic<int> readWaitCount{0};
    std::atomic<int> writeWaitCount{0};
    int readThreshold = 0;
    int writeThreshold = 0;
    int readPosition = 0;
    int writePosition = 0;
    int size;
    std::unique_ptr<QSemaphore> readEvent;
    std::unique_ptr<QSemaphore> writeEvent;
    int granularity;
    std::unique_ptr<QMutex> mutex;
};

#endif // FIFO_H
