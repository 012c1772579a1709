#pragma once

// Decodes the slideshow's pictures on a thread of its own, so that changing
// the files never holds the caller (nor the graphics thread) while large
// pictures are read. Textures are made later, on the graphics thread.

#include "slide.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SlideLoader {
public:
    // done gets every finished set of slides with the number of its
    // request; it runs on the loader's thread.
    using Done = std::function<void(uint64_t request, Slides slides)>;

    // Pictures with a longer side than maxSide are scaled down to it.
    SlideLoader(Done done, uint32_t maxSide);
    // Gives up the picture being decoded, if any: returns within a row of
    // it (or one stage of a picture FFmpeg reads).
    ~SlideLoader();

    // Queues the files; a request being read, or not yet begun, is given
    // up for the newer one.
    void load(uint64_t request, std::vector<std::string> paths);

private:
    void run();
    std::shared_ptr<Slide> decode(const std::string &path) const;

    Done done;
    uint32_t maxSide;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool pending = false;
    // Set with the mutex held whenever stopping or pending becomes true;
    // read without it while decoding.
    std::atomic<bool> abandon{false};
    uint64_t request = 0;
    std::vector<std::string> paths;
    std::thread thread;
};
