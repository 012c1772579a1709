/*
 * Runs a thread that waits on a condition variable until the deadline or until done is set; Rearm
 * moves the deadline under the shared mutex, and the destructor sets done and joins.
 */
#include "watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace Plugin::AMD {

Watchdog::Watchdog(std::chrono::milliseconds limit, int exitStatus)
    : limit(limit), deadline(std::chrono::steady_clock::now() + limit)
{
    thread = std::thread([this, limit, exitStatus] {
        std::unique_lock<std::mutex> lock(mutex);
        // A Rearm moves the deadline while the thread waits for the old one.
        while (!done && std::chrono::steady_clock::now() < deadline)
            wake.wait_until(lock, deadline);
        if (done)
            return;
        std::printf("AMF Test: timed out after %lld ms.\n", (long long)limit.count());
        std::fflush(stdout);
        // _Exit ends the process without running destructors or atexit handlers, so a stage stuck
        // elsewhere cannot block the exit.
        std::_Exit(exitStatus);
    });
}

void Watchdog::Rearm()
{
    std::lock_guard<std::mutex> lock(mutex);
    deadline = std::chrono::steady_clock::now() + limit;
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    wake.notify_all();
    thread.join();
}

} // namespace Plugin::AMD
