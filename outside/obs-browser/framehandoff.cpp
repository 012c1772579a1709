/*
 * Hands each posted image to a worker thread that crops it, converts it to straight alpha and
 * passes it to the deliver callback. post overwrites a single pending slot under the mutex, so
 * while the worker is busy only the newest image waits.
 */
#include "framehandoff.h"

#include "browserpage.h"

#include <util/threading.h>

FrameHandoff::FrameHandoff(Deliver deliverFn) : deliver(std::move(deliverFn))
{
    // Started in the body, after every member it reads exists.
    thread = std::thread([this]() { run(); });
}

FrameHandoff::~FrameHandoff()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    thread.join();
}

void FrameHandoff::post(QImage image, QSize size, uint64_t timestamp)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending = std::move(image);
        pendingSize = size;
        pendingTimestamp = timestamp;
    }
    wake.notify_one();
}

void FrameHandoff::run()
{
    os_set_thread_name("page-frames");
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this]() { return stopping || !pending.isNull(); });
        // Stopping wins over a pending image, which is then never delivered.
        if (stopping)
            return;
        QImage image = std::move(pending);
        pending = QImage();
        const uint64_t timestamp = pendingTimestamp;
        const QSize size = pendingSize;
        // Unlocked for the slow work so post never waits on a delivery.
        lock.unlock();
        // With size 1920x1080, a 1920x1088 grab keeps its top-left 1920x1080; an empty size keeps
        // the image whole.
        if (!size.isEmpty() && image.size() != size)
            image = image.copy(QRect(QPoint(0, 0), size));
        toStraightAlpha(image);
        deliver(image, timestamp);
        lock.lock();
    }
}
