#pragma once

// Decodes the slideshow's pictures on a thread of its own, so that changing
// the files never holds the caller (nor the graphics thread) while large
// pictures are read. Textures are made later, on the graphics thread.

#include <graphics/image-file.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Slide {
    std::string path;
    gs_image_file4_t image{};
    bool uploaded = false;

    Slide() = default;
    Slide(const Slide &) = delete;
    Slide &operator=(const Slide &) = delete;
    ~Slide();
};

using Slides = std::vector<std::unique_ptr<Slide>>;

class SlideLoader {
public:
    // done gets every finished set of slides with the number of its
    // request; it runs on the loader's thread.
    using Done = std::function<void(uint64_t request, Slides slides)>;

    // Pictures with a longer side than maxSide are scaled down to it.
    SlideLoader(Done done, uint32_t maxSide);
    ~SlideLoader(); // waits for the picture being decoded, if any

    // Queues the files; a request not yet begun is replaced by a newer one.
    void load(uint64_t request, std::vector<std::string> paths);

private:
    void run();
    std::unique_ptr<Slide> decode(const std::string &path) const;
    void fit(Slide &slide) const;

    Done done;
    uint32_t maxSide;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool pending = false;
    uint64_t request = 0;
    std::vector<std::string> paths;
    std::thread thread;
};
