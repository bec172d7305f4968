#include "Signal_Data.h"

#include <QDateTime>

#include <limits>

namespace {

// Records cross queued connections (the PCAN receive thread, plug-in ports).
const int signalDataMetaType = qRegisterMetaType<Signal_Data>("Signal_Data");

} // namespace

Signal_Data::Signal_Data()
    : d(new Signal_DataPrivate)
{
    d->time = currentTime();
}

Signal_Data::Signal_Data(qint32 time)
    : d(new Signal_DataPrivate)
{
    d->time = time;
}

qint32 Signal_Data::currentTime()
{
    constexpr qint64 msPerDay = 24 * 60 * 60 * 1000;
    thread_local qint64 offsetMs = 0;
    thread_local qint64 offsetValidUntil = std::numeric_limits<qint64>::min();

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now >= offsetValidUntil || now < offsetValidUntil - 1000) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc()) * 1000;
        offsetValidUntil = now + 1000;
    }
    const qint64 ms = (now + offsetMs) % msPerDay;
    return qint32(ms < 0 ? ms + msPerDay : ms);
}
