#pragma once

// Hands grabbed pictures to libobs on a thread of its own, so that the GUI
// thread (which renders the page) only grabs. When pictures come faster than
// they are handed over, only the newest waits; older ones are dropped.

#include <QImage>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class FrameHandoff {
public:
    // deliver runs on the hand-off thread with a straight-alpha BGRA image
    // of the size posted with it and the time it was grabbed.
    using Deliver = std::function<void(const QImage &image, uint64_t timestamp)>;

    explicit FrameHandoff(Deliver deliver);
    ~FrameHandoff(); // waits for a hand-over in progress

    // A picture that is larger than size is cut to it; a smaller one gets
    // transparent edges.
    void post(QImage image, QSize size, uint64_t timestamp);

private:
    void run();

    Deliver deliver;
    std::mutex mutex;
    std::condition_variable wake;
    QImage pending;
    QSize pendingSize;
    uint64_t pendingTimestamp = 0;
    bool stopping = false;
    std::thread thread;
};
