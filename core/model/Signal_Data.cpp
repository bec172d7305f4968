#include "Signal_Data.h"

#include "QvRecycledMemory.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <new>

#define KAVRIO_POISON_RECORD(record) KAVRIO_POISON(record, sizeof(Signal_DataPrivate))
#define KAVRIO_UNPOISON_RECORD(record) KAVRIO_UNPOISON(record, sizeof(Signal_DataPrivate))

namespace {

// Records cross queued connections (the PCAN receive thread, plug-in ports).
const int signalDataMetaType = qRegisterMetaType<Signal_Data>("Signal_Data");

// Every write makes a record and drops the one it replaces, so each thread
// keeps the memory of the records it dropped last and makes its next records
// in it: steady writes take nothing from the heap, and sharing is exactly as
// it would be with fresh memory. A record made on one thread and dropped on
// another (queued connections) joins the dropping thread's store. Under the
// address sanitizer a stored record is poisoned, so a handle that still
// reaches it is reported as a use after free.
struct FreeRecord
{
    FreeRecord* next;
};
static_assert(sizeof(FreeRecord) <= sizeof(Signal_DataPrivate), "a free record holds its link");

// Enough for the records of a write into a register with its fields and for
// the bursts of a data message; more dropped at once go back to the heap.
constexpr int storeCapacity = 64;

// Plain data, so it stays usable to the very end of its thread: records
// held by other thread-local objects may be dropped after the clean-up below
// has run, and then go straight back to the heap.
struct RecordStore
{
    FreeRecord* first;
    int count;
    bool cleanupArmed;
    bool closed;
};
KAVRIO_STATIC_TLS thread_local RecordStore store = {nullptr, 0, false, false};

// Hands the stored records back to the heap when the thread ends.
struct RecordStoreCleanup
{
    ~RecordStoreCleanup()
    {
        store.closed = true;
        while (FreeRecord* record = store.first) {
            KAVRIO_UNPOISON_RECORD(record);
            store.first = record->next;
            ::operator delete(record);
        }
        store.count = 0;
    }
    bool armed = false;
};
thread_local RecordStoreCleanup storeCleanup;

void* takeMemory()
{
    FreeRecord* record = store.first;
    if (!record)
        return ::operator new(sizeof(Signal_DataPrivate));
    KAVRIO_UNPOISON_RECORD(record);
    store.first = record->next;
    --store.count;
    return record;
}

void giveMemory(void* memory)
{
    if (store.closed || store.count >= storeCapacity) {
        ::operator delete(memory);
        return;
    }
    if (!store.cleanupArmed) {
        // The first use of the clean-up object registers its destructor
        // for the end of this thread.
        storeCleanup.armed = true;
        store.cleanupArmed = true;
    }
    auto* record = static_cast<FreeRecord*>(memory);
    record->next = store.first;
    store.first = record;
    ++store.count;
    KAVRIO_POISON_RECORD(record);
}

// Signal_Data::currentTime; the library's own calls come straight here.
qint32 timeOfDay()
{
    constexpr qint64 msPerDay = 24 * 60 * 60 * 1000;
    // The last local midnight as milliseconds since the epoch, and the span
    // in which it holds: at most a second (the offset from UTC may change),
    // never past the next midnight. Within it the time of day is a
    // subtraction, with no look-up of the offset and no division.
    KAVRIO_STATIC_TLS thread_local qint64 midnight = 0;
    KAVRIO_STATIC_TLS thread_local qint64 validFrom = 0;
    KAVRIO_STATIC_TLS thread_local qint64 validUntil = 0;

    // The system clock of QDateTime::currentMSecsSinceEpoch(), read without
    // the call into Qt.
    const qint64 now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    if (now < validFrom || now >= validUntil) {
        const qint64 offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc()) * 1000;
        qint64 sinceMidnight = (now + offsetMs) % msPerDay;
        if (sinceMidnight < 0)
            sinceMidnight += msPerDay;
        midnight = now - sinceMidnight;
        validFrom = now;
        validUntil = std::min(now + 1000, midnight + msPerDay);
    }
    return qint32(now - midnight);
}

Signal_DataPrivate* newRecord()
{
    auto* record = new (takeMemory()) Signal_DataPrivate;
    record->ref.storeRelaxed(1);
    return record;
}

} // namespace

Signal_Data::Signal_Data()
    : d(newRecord())
{
    d->time = timeOfDay();
}

Signal_Data::Signal_Data(qint32 time)
    : d(newRecord())
{
    d->time = time;
}

Signal_DataPrivate* Signal_Data::makeRecord(const Signal_DataPrivate& from)
{
    auto* record = new (takeMemory()) Signal_DataPrivate(from);
    record->ref.storeRelaxed(1);
    return record;
}

void Signal_Data::freeRecord(Signal_DataPrivate* record)
{
    record->~Signal_DataPrivate();
    giveMemory(record);
}

void Signal_Data::detachShared()
{
    Signal_DataPrivate* copy = makeRecord(*d);
    release(d);
    d = copy;
}

qint32 Signal_Data::currentTime()
{
    return timeOfDay();
}
