/*
 * One worker thread takes the newest list of paths, decodes each through readPictureFile into a
 * SlideScaler, and hands the finished set with its request number to done. load and the destructor
 * set abandon under the mutex, which stops the readers mid-picture; a set whose request was
 * replaced before it was delivered is dropped.
 */
#include "slideloader.h"

#include "picturefile.h"
#include "slidescaler.h"

#include <obs-module.h>
#include <util/threading.h>

// thread is the last member, so done, maxSide and the mutex exist before run() starts on it.
SlideLoader::SlideLoader(Done done, uint32_t maxSide)
    : done(std::move(done)), maxSide(maxSide), thread([this]() { run(); })
{
}

SlideLoader::~SlideLoader()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        // abandon stops the picture being decoded, so join() does not wait for the rest of the
        // set.
        abandon = true;
    }
    wake.notify_all();
    thread.join();
}

void SlideLoader::load(uint64_t newRequest, std::vector<std::string> newPaths)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        request = newRequest;
        // A request the worker has not yet taken is overwritten: only the newest list is decoded.
        paths = std::move(newPaths);
        pending = true;
        abandon = true;
    }
    wake.notify_all();
}

void SlideLoader::run()
{
    os_set_thread_name("slideshow-load");
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&]() { return stopping || pending; });
        if (stopping)
            return;
        pending = false;
        // Cleared together with pending under the mutex, so any later load() still stops this
        // decode.
        abandon = false;
        const uint64_t current = request;
        const std::vector<std::string> files = paths;
        lock.unlock();

        Slides slides;
        for (const std::string &path : files) {
            if (abandon)
                break; // replaced: no use finishing this one
            if (auto slide = decode(path))
                slides.push_back(std::move(slide));
        }
        lock.lock();
        if (stopping)
            return;
        // A newer request came in while decoding: this set is dropped, and the wait returns at
        // once since pending is true.
        if (pending)
            continue;
        // done runs without the mutex, so it may call load() without deadlocking.
        lock.unlock();
        done(current, std::move(slides));
        lock.lock();
    }
}

// A file that is not a picture is left out with one log line; a picture
// given up for a newer request (or the source's end) is left out silently.
std::shared_ptr<Slide> SlideLoader::decode(const std::string &path) const
{
    SlideScaler scaler(maxSide, abandon);
    const bool read = readPictureFile(path, scaler) && scaler.complete();
    const PictureSize original = scaler.original();
    // Checked before the failure cases, so a picture stopped by abandon is logged only at debug
    // level, even when its reader failed.
    if (abandon) {
        blog(LOG_DEBUG, "[slideshow] reading '%s' given up", path.c_str());
        return nullptr;
    }
    if (!read && scaler.tooLarge()) {
        blog(LOG_WARNING, "[slideshow] cannot show '%s': %ux%u is more than %llu pixels",
             path.c_str(), original.cx, original.cy,
             (unsigned long long)SlideScaler::largestPicture);
        return nullptr;
    }
    if (!read) {
        blog(LOG_WARNING, "[slideshow] cannot show '%s': not a readable picture",
             path.c_str());
        return nullptr;
    }
    const PictureSize size = scaler.size();
    if (scaler.scaled()) {
        blog(LOG_INFO,
             "[slideshow] '%s' is %ux%u, larger than the graphics can hold (%u); "
             "shown scaled down to %ux%u",
             path.c_str(), original.cx, original.cy, maxSide, size.cx, size.cy);
    }
    return std::make_shared<Slide>(path, size, scaler.takePixels());
}
