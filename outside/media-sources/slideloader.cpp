#include "slideloader.h"

#include <obs-module.h>
#include <util/platform.h>
#include <util/threading.h>

extern "C" {
#include <libswscale/swscale.h>
}

Slide::~Slide()
{
    if (uploaded) {
        obs_enter_graphics();
        gs_image_file4_free(&image);
        obs_leave_graphics();
    } else {
        gs_image_file4_free(&image);
    }
}

SlideLoader::SlideLoader(Done done, uint32_t maxSide)
    : done(std::move(done)), maxSide(maxSide), thread([this]() { run(); })
{
}

SlideLoader::~SlideLoader()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void SlideLoader::load(uint64_t newRequest, std::vector<std::string> newPaths)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        request = newRequest;
        paths = std::move(newPaths);
        pending = true;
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
        const uint64_t current = request;
        const std::vector<std::string> files = paths;
        lock.unlock();

        Slides slides;
        for (const std::string &path : files) {
            if (auto slide = decode(path))
                slides.push_back(std::move(slide));
            std::lock_guard<std::mutex> check(mutex);
            if (stopping || pending)
                break; // replaced: no use finishing this one
        }
        lock.lock();
        if (stopping)
            return;
        if (pending)
            continue;
        lock.unlock();
        done(current, std::move(slides));
        lock.lock();
    }
}

// A file that is not a picture is left out with one log line.
std::unique_ptr<Slide> SlideLoader::decode(const std::string &path) const
{
    auto slide = std::make_unique<Slide>();
    slide->path = path;
    gs_image_file4_init(&slide->image, path.c_str(), GS_IMAGE_ALPHA_PREMULTIPLY);
    if (!slide->image.image3.image2.image.loaded) {
        blog(LOG_WARNING, "[slideshow] cannot show '%s': not a readable picture",
             path.c_str());
        return nullptr;
    }
    fit(*slide);
    if (!slide->image.image3.image2.image.loaded)
        return nullptr;
    return slide;
}

// The graphics cannot hold textures beyond maxSide: such a picture is
// scaled down, its aspect kept.
void SlideLoader::fit(Slide &slide) const
{
    gs_image_file_t &image = slide.image.image3.image2.image;
    if (image.cx <= maxSide && image.cy <= maxSide)
        return;
    const double scale = double(maxSide) / double(std::max(image.cx, image.cy));
    const int cx = std::max(1, int(image.cx * scale + 0.5));
    const int cy = std::max(1, int(image.cy * scale + 0.5));
    const bool fourBytes = image.format == GS_RGBA || image.format == GS_BGRA ||
                           image.format == GS_BGRX;
    if (image.is_animated_gif || !image.texture_data || !fourBytes) {
        blog(LOG_WARNING,
             "[slideshow] '%s' is %ux%u, larger than the graphics can hold (%u); "
             "it cannot be scaled down and is left out",
             slide.path.c_str(), image.cx, image.cy, maxSide);
        image.loaded = false;
        return;
    }

    SwsContext *scaler =
        sws_getContext(int(image.cx), int(image.cy), AV_PIX_FMT_RGBA, cx, cy,
                       AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr);
    auto *scaled = static_cast<uint8_t *>(bmalloc(size_t(cx) * size_t(cy) * 4));
    const uint8_t *source[1] = {image.texture_data};
    const int sourceStride[1] = {int(image.cx * 4)};
    uint8_t *target[1] = {scaled};
    const int targetStride[1] = {cx * 4};
    const bool ok = scaler && sws_scale(scaler, source, sourceStride, 0, int(image.cy),
                                        target, targetStride) == cy;
    sws_freeContext(scaler);
    if (!ok) {
        bfree(scaled);
        blog(LOG_WARNING, "[slideshow] cannot scale '%s' down; it is left out",
             slide.path.c_str());
        image.loaded = false;
        return;
    }
    blog(LOG_INFO,
         "[slideshow] '%s' is %ux%u, larger than the graphics can hold (%u); "
         "shown scaled down to %dx%d",
         slide.path.c_str(), image.cx, image.cy, maxSide, cx, cy);
    bfree(image.texture_data);
    image.texture_data = scaled;
    image.cx = uint32_t(cx);
    image.cy = uint32_t(cy);
    slide.image.image3.image2.mem_usage = uint64_t(cx) * uint64_t(cy) * 4;
}
