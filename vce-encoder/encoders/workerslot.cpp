/*
 * Owns one worker thread and the shared fields it waits on. Stop ends the thread, and the
 * destructor calls Stop.
 */
#include "encoders/workerslot.h"

namespace Plugin {
namespace AMD {

WorkerSlot::WorkerSlot(std::string name) : name(std::move(name)) {}

WorkerSlot::~WorkerSlot()
{
    Stop();
}

void WorkerSlot::Start(std::function<void()> body)
{
    thread = std::thread(std::move(body));
}

void WorkerSlot::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        shutdown = true;
        data.Release();
        condition.notify_all();
    }
    if (thread.joinable())
        thread.join();
}

void WorkerSlot::Fail(const std::string &text)
{
    {
        std::lock_guard<std::mutex> lock(errorMutex);
        error = text;
    }
    failed = true;
}

std::string WorkerSlot::Error() const
{
    std::lock_guard<std::mutex> lock(errorMutex);
    return error;
}

} // namespace AMD
} // namespace Plugin
