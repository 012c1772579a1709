#pragma once

// One worker thread of the encoder pipeline and the single-entry slot
// through which it trades runtime data with the encoding thread: a surface
// waiting to be submitted, or a packet waiting to be collected.
//
// The worker holds the mutex while it works and releases it only while it
// waits on the condition variable. A worker that meets a hard error keeps
// the error's text and ends; the encoding thread asks Failed() / Error().

#include <vceruntime/amfdata.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Plugin {
namespace AMD {

class WorkerSlot {
public:
    // name is how log lines call the worker ("submit", "query").
    explicit WorkerSlot(std::string name);
    ~WorkerSlot(); // stops the thread if it still runs

    WorkerSlot(const WorkerSlot &) = delete;
    WorkerSlot &operator=(const WorkerSlot &) = delete;

    // Runs body on a new thread (std::system_error when none can be made).
    void Start(std::function<void()> body);
    // Sets shutdown, wakes the thread, drops what the slot holds and joins.
    void Stop();

    // Called by the worker on a hard error, before it ends.
    void Fail(const std::string &error);
    bool Failed() const { return failed.load(); }
    std::string Error() const;
    const std::string &Name() const { return name; }

    // Guarded by mutex.
    std::mutex mutex;
    std::condition_variable condition;
    bool shutdown = false;
    uint64_t requests = 0;
    amf::AMFDataPtr data;
    // Query worker: the encoder holds nothing it could finish yet.
    bool needsInput = false;

private:
    const std::string name;
    std::thread thread;
    std::atomic<bool> failed{false};
    mutable std::mutex errorMutex;
    std::string error;
};

} // namespace AMD
} // namespace Plugin
