#pragma once

// Ends the whole program with the timed-out status when it is still alive
// after its limit, whatever it is stuck in.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Plugin::AMD {

class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, int exitStatus);
    ~Watchdog(); // stands it down

    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;
};

} // namespace Plugin::AMD
