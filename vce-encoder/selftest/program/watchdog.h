#pragma once

// Ends the whole program with the timed-out status when a stage of it is
// still running after the limit, whatever it is stuck in. The limit counts
// from construction and again from each Rearm: every stage (loading the
// runtime, each adapter's test) has a budget of its own, so a machine with
// many adapters is not taken for a stuck one.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Plugin::AMD {

class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, int exitStatus);
    ~Watchdog(); // stands it down

    // The next stage starts: the full limit from now.
    void Rearm();

    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    const std::chrono::milliseconds limit;
    std::chrono::steady_clock::time_point deadline;
    std::thread thread;
};

} // namespace Plugin::AMD
