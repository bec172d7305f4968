#include "Fifo.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>

#include <algorithm>
#include <cstring>

namespace {

// An event holds 0 permits (reset) or 2 (set); a wait consumes it. Setting and
// resetting happen under the mutex, only the waits run outside it.
constexpr int setPermits = 2;

void setEvent(QSemaphore& event)
{
    const int missing = setPermits - event.available();
    if (missing > 0)
        event.release(missing);
}

void resetEvent(QSemaphore& event)
{
    const int held = event.available();
    if (held > 0)
        event.tryAcquire(held);
}

bool waitEvent(QSemaphore& event, int timeoutMs)
{
    return event.tryAcquire(setPermits, timeoutMs < 0 ? -1 : timeoutMs);
}

// Milliseconds left of a call's time-out, never below 0. The clock is
// monotonic, so a change of the system time does not stretch or cut a wait.
int timeLeft(const QElapsedTimer& clock, int timeoutMs)
{
    const qint64 left = qint64(timeoutMs) - clock.elapsed();
    return left > 0 ? int(left) : 0;
}

} // namespace

Fifo::Fifo(int size, int granularity)
    : buffer(new unsigned char[size_t(std::max(size, 0))]),
      size(std::max(size, 0)),
      readEvent(std::make_unique<QSemaphore>(0)),
      writeEvent(std::make_unique<QSemaphore>(0)),
      // An element of 0 bytes would make every rounding divide by zero.
      granularity(std::max(granularity, 1)),
      mutex(std::make_unique<QMutex>())
{
}

// A thread still waiting on an event when the buffer goes away is a fault of
// the owner; nothing here could make that safe, so the events simply go.
Fifo::~Fifo() = default;

int Fifo::read(void* data, int bytes, int timeoutMs)
{
    if (bytes <= 0)
        return 0;
    // A trailing part smaller than one element can never be read, and a
    // buffer too small for one element never holds anything: hand such bytes
    // back at once instead of waiting for them.
    const int partial = bytes % granularity;
    int remaining = bytes - partial;
    if (data == nullptr || remaining == 0 || wholeCapacity() == 0)
        return bytes;

    QElapsedTimer clock;
    clock.start();
    auto* out = static_cast<unsigned char*>(data);
    for (;;) {
        const int taken = readBegin(remaining);
        if (taken > 0) {
            // The position is picked up after readBegin, not held across
            // waits, so an empty() while this call waited takes effect.
            TCirc cursor{buffer.get(), readPosition, size};
            out = circularBufferRead(&cursor, out, taken);
            readPosition = cursor.position;
            remaining = readEnd(remaining, taken);
            if (remaining == 0 || (timeoutMs >= 0 && timeLeft(clock, timeoutMs) == 0))
                break;
            continue;
        }
        const int left = timeoutMs < 0 ? -1 : timeLeft(clock, timeoutMs);
        if (left == 0)
            break;
        readWaitCount.fetch_add(1, std::memory_order_acq_rel);
        if (!waitEvent(*readEvent, left))
            break;
    }
    return remaining + partial;
}

int Fifo::write(const void* data, int bytes, int timeoutMs)
{
    if (bytes <= 0)
        return 0;
    const int partial = bytes % granularity;
    int remaining = bytes - partial;
    if (data == nullptr || remaining == 0 || wholeCapacity() == 0)
        return bytes;

    QElapsedTimer clock;
    clock.start();
    auto* in = static_cast<const unsigned char*>(data);
    for (;;) {
        const int given = writeBegin(remaining);
        if (given > 0) {
            TCirc cursor{buffer.get(), writePosition, size};
            in = circularBufferWrite(&cursor, in, given);
            writePosition = cursor.position;
            remaining = writeEnd(remaining, given);
            if (remaining == 0 || (timeoutMs >= 0 && timeLeft(clock, timeoutMs) == 0))
                break;
            continue;
        }
        const int left = timeoutMs < 0 ? -1 : timeLeft(clock, timeoutMs);
        if (left == 0)
            break;
        writeWaitCount.fetch_add(1, std::memory_order_acq_rel);
        if (!waitEvent(*writeEvent, left))
            break;
    }
    return remaining + partial;
}

int Fifo::next(void* data, int bytes)
{
    if (bytes <= 0)
        return 0;
    if (data == nullptr)
        return bytes;
    int copied = std::min(count.load(std::memory_order_acquire), bytes);
    copied -= copied % granularity;
    TCirc cursor{buffer.get(), readPosition, size};
    circularBufferRead(&cursor, static_cast<unsigned char*>(data), copied);
    return bytes - copied;
}

void Fifo::empty()
{
    QMutexLocker lock(mutex.get());
    resetEvent(*readEvent);
    setEvent(*writeEvent);
    count.store(0, std::memory_order_release);
    readPosition = 0;
    writePosition = 0;
}

int Fifo::readBegin(int bytes)
{
    bytes = std::max(bytes, 0);
    QMutexLocker lock(mutex.get());
    int taken = std::min(count.load(std::memory_order_relaxed), bytes);
    taken -= taken % granularity;
    resetEvent(*readEvent);
    // Capped at what the buffer can hold in whole elements, so that a waiting
    // reader is always woken once the buffer is full.
    readThreshold = std::min(wholeCapacity(), bytes - taken);
    return taken;
}

int Fifo::readEnd(int bytes, int taken)
{
    QMutexLocker lock(mutex.get());
    // Release pairs with the acquire in next(), which reads without the lock.
    count.store(count.load(std::memory_order_relaxed) - taken, std::memory_order_release);
    if (writeThreshold != 0) {
        writeThreshold -= taken;
        if (writeThreshold <= 0) {
            setEvent(*writeEvent);
            writeThreshold = 0;
        }
    }
    return bytes - taken;
}

int Fifo::writeBegin(int bytes)
{
    bytes = std::max(bytes, 0);
    QMutexLocker lock(mutex.get());
    int given = std::min(size - count.load(std::memory_order_relaxed), bytes);
    given -= given % granularity;
    resetEvent(*writeEvent);
    writeThreshold = std::min(wholeCapacity(), bytes - given);
    return given;
}

int Fifo::writeEnd(int bytes, int given)
{
    QMutexLocker lock(mutex.get());
    count.store(count.load(std::memory_order_relaxed) + given, std::memory_order_release);
    if (readThreshold != 0) {
        readThreshold -= given;
        if (readThreshold <= 0) {
            setEvent(*readEvent);
            readThreshold = 0;
        }
    }
    return bytes - given;
}

bool Fifo::canReadCount(int bytes, int timeoutMs)
{
    {
        QMutexLocker lock(mutex.get());
        const int wanted = std::min(bytes, wholeCapacity());
        const int stored = count.load(std::memory_order_relaxed);
        if (stored >= wanted) {
            readThreshold = 0;
            setEvent(*readEvent);
            return true;
        }
        readThreshold = wanted - stored;
        resetEvent(*readEvent);
    }
    if (timeoutMs != 0)
        readWaitCount.fetch_add(1, std::memory_order_acq_rel);
    return waitEvent(*readEvent, timeoutMs);
}

bool Fifo::canWriteCount(int bytes, int timeoutMs)
{
    {
        QMutexLocker lock(mutex.get());
        const int wanted = std::min(bytes, wholeCapacity());
        const int room = size - count.load(std::memory_order_relaxed);
        if (room >= wanted) {
            writeThreshold = 0;
            setEvent(*writeEvent);
            return true;
        }
        writeThreshold = std::max(wanted - room, 0);
        resetEvent(*writeEvent);
    }
    if (timeoutMs != 0)
        writeWaitCount.fetch_add(1, std::memory_order_acq_rel);
    return waitEvent(*writeEvent, timeoutMs);
}

void Fifo::readEventWhen(int bytes)
{
    QMutexLocker lock(mutex.get());
    if (bytes == 0) {
        readThreshold = 0;
        resetEvent(*readEvent);
    } else if (readThreshold >= bytes) {
        readThreshold = 0;
        setEvent(*readEvent);
    } else {
        readThreshold = bytes;
        resetEvent(*readEvent);
    }
}

// Both copies run in at most two pieces when `bytes` fits the storage: up to
// its end, then on from its start.
unsigned char* Fifo::circularBufferRead(TCirc* cursor, unsigned char* data, int bytes)
{
    if (cursor->position < 0 || cursor->position >= cursor->size)
        return data;
    while (bytes > 0) {
        const int piece = std::min(bytes, cursor->size - cursor->position);
        std::memcpy(data, cursor->buffer + cursor->position, size_t(piece));
        data += piece;
        bytes -= piece;
        cursor->position += piece;
        if (cursor->position >= cursor->size)
            cursor->position = 0;
    }
    return data;
}

const unsigned char* Fifo::circularBufferWrite(TCirc* cursor, const unsigned char* data,
                                               int bytes)
{
    if (cursor->position < 0 || cursor->position >= cursor->size)
        return data;
    while (bytes > 0) {
        const int piece = std::min(bytes, cursor->size - cursor->position);
        std::memcpy(cursor->buffer + cursor->position, data, size_t(piece));
        data += piece;
        bytes -= piece;
        cursor->position += piece;
        if (cursor->position >= cursor->size)
            cursor->position = 0;
    }
    return data;
}
