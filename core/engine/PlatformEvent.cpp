#include "PlatformEvent.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

PlatformEvent::PlatformEvent()
    : descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

PlatformEvent::~PlatformEvent()
{
    close();
}

bool PlatformEvent::wait(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    const int limit = timeoutMs < 0 ? 0 : timeoutMs;
    if (descriptor >= 0) {
        for (;;) {
            const int left = int(qMax<qint64>(0, limit - clock.elapsed()));
            pollfd entry{descriptor, POLLIN, 0};
            const int ready = poll(&entry, 1, left);
            if (ready > 0 && (entry.revents & POLLIN)) {
                std::uint64_t count = 0;
                // Reading takes the counter back to zero: the auto-reset. Another
                // waiter that read first leaves EAGAIN, which is no signal here.
                if (read(descriptor, &count, sizeof count) == ssize_t(sizeof count))
                    return true;
                if (errno != EAGAIN && errno != EINTR)
                    break;
                continue;
            }
            if (ready == 0)
                return false;
            if (ready < 0 && errno == EINTR)
                continue;
            // A descriptor in error (POLLERR, POLLNVAL) or a failed poll.
            break;
        }
    }
    // A failed wait counts as a time-out and lasts as long as one.
    const qint64 rest = limit - clock.elapsed();
    if (rest > 0)
        QThread::msleep(static_cast<unsigned long>(rest));
    return false;
}

void PlatformEvent::set()
{
    if (descriptor < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter (never reached here) would leave the event signalled,
    // which is all a writer wants.
    [[maybe_unused]] const ssize_t written = write(descriptor, &one, sizeof one);
}

void PlatformEvent::close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}
