#ifndef WATCHDOG_H
#define WATCHDOG_H

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Aborts the program, naming what it waited for, when that lives longer than
// its limit: scripts, paints and rebuilds run synchronously on the GUI
// thread, so only another thread can tell that one never ends.
class Watchdog
{
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
        : what(std::move(what))
        , thread([this, limit] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!condition.wait_for(lock, limit, [this] { return done; })) {
                std::fprintf(stderr, "Watchdog: '%s' did not end within its limit\n", this->what.c_str());
                std::abort();
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        condition.notify_one();
        thread.join();
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    std::thread thread;
};

#endif // WATCHDOG_H
