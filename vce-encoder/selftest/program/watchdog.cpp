#include "watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace Plugin::AMD {

Watchdog::Watchdog(std::chrono::milliseconds limit, int exitStatus)
{
    thread = std::thread([this, limit, exitStatus] {
        std::unique_lock<std::mutex> lock(mutex);
        if (wake.wait_for(lock, limit, [this] { return done; }))
            return;
        std::printf("AMF Test: timed out after %lld ms.\n", (long long)limit.count());
        std::fflush(stdout);
        std::_Exit(exitStatus);
    });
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
