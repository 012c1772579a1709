#include "slideshowsource.h"

#include "slidelayout.h"
#include "slideloader.h"

#include <media-sources/mediasourcescontract.h>

#include <obs-module.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace slideshow = mediasources::slideshow;

constexpr int64_t defaultSlideTimeMs = 8000;
constexpr int64_t shortestSlideTimeMs = 50;

// The longest texture side the renderer takes (OpenGL here).
constexpr uint32_t largestTextureSide = 16384;

// The set of slides plays like a video of slides × slide time: it has a
// state, a time into the whole set, and either starts again after its last
// slide (loop) or ends there, keeping the last slide shown. Stopped, it
// shows nothing. Media calls come from other threads than the tick and the
// drawing; everything they share is guarded by the mutex, and the signals
// are sent with it released (their handlers may ask for the state).
class SlideshowSource {
public:
    SlideshowSource(obs_data_t *settings, obs_source_t *source)
        : source(source),
          loader([this](uint64_t request, Slides loaded) { arrive(request, std::move(loaded)); },
                 largestTextureSide)
    {
        update(settings);
    }

    // The pictures are decoded by the loader; until they are there the
    // source shows what it showed before.
    void update(obs_data_t *settings)
    {
        std::vector<std::string> paths;
        obs_data_array_t *files = obs_data_get_array(settings, slideshow::files);
        const size_t count = obs_data_array_count(files);
        for (size_t i = 0; i < count; ++i) {
            obs_data_t *item = obs_data_array_item(files, i);
            std::string path = obs_data_get_string(item, slideshow::fileValue);
            obs_data_release(item);
            if (!path.empty())
                paths.push_back(std::move(path));
        }
        obs_data_array_release(files);

        const int64_t slideMs = std::max<int64_t>(
            shortestSlideTimeMs, obs_data_get_int(settings, slideshow::slideTime));
        const auto custom =
            slidelayout::parseSize(obs_data_get_string(settings, mediasources::useCustomSize));

        uint64_t request;
        {
            std::lock_guard<std::mutex> lock(mutex);
            loop = obs_data_get_bool(settings, slideshow::loop);
            // The same pictures in the same size go on where they are: only
            // looping or the slide time changed.
            const bool sameSize =
                custom.has_value() == customSize.has_value() &&
                (!custom || (custom->cx == customSize->cx && custom->cy == customSize->cy));
            if (latestRequest != 0 && paths == requestedPaths && sameSize) {
                requestedSlideTimeNs = slideTimeNs = uint64_t(slideMs) * 1000000;
                return;
            }
            // The slide time of the set being shown stays until the new
            // set is there, so its time keeps pointing at the same slide.
            requestedSlideTimeNs = uint64_t(slideMs) * 1000000;
            customSize = custom;
            requestedPaths = paths;
            request = ++latestRequest;
        }
        loader.load(request, std::move(paths));
    }

    // On the loader's thread: the decoded pictures of a request. A set with
    // pictures plays from its first slide; files none of which could be
    // read are an error (as a video that cannot be read), no files nothing.
    void arrive(uint64_t request, Slides loaded)
    {
        Slides old;
        bool started;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (request != latestRequest)
                return; // a newer request is on its way
            old.swap(slides);
            slides = std::move(loaded);
            slideTimeNs = requestedSlideTimeNs;
            timeNs = 0;
            started = !slides.empty();
            state = started                  ? OBS_MEDIA_STATE_PLAYING
                    : requestedPaths.empty() ? OBS_MEDIA_STATE_NONE
                                             : OBS_MEDIA_STATE_ERROR;
        }
        if (started)
            obs_source_media_started(source);
    }

    slidelayout::Size size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (customSize)
            return *customSize;
        if (slides.empty())
            return {};
        const PictureSize picture = currentSlide()->size();
        return {picture.cx, picture.cy};
    }

    void tick(float seconds)
    {
        bool ended = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (state != OBS_MEDIA_STATE_PLAYING)
                return;
            timeNs += uint64_t(double(seconds) * 1e9);
            const uint64_t duration = durationNs();
            if (timeNs >= duration) {
                if (loop) {
                    timeNs %= duration;
                } else {
                    timeNs = duration;
                    state = OBS_MEDIA_STATE_ENDED;
                    ended = true;
                }
            }
        }
        if (ended)
            obs_source_media_ended(source);
    }

    // The slide's texture is made on its first drawing, which takes long for
    // a large picture: without the mutex, so that the size and the media
    // calls of other threads do not wait for it.
    void render()
    {
        std::shared_ptr<Slide> slide;
        std::optional<slidelayout::Size> area;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (slides.empty() || state == OBS_MEDIA_STATE_STOPPED)
                return;
            slide = currentSlide();
            area = customSize;
        }
        gs_texture_t *texture = slide->texture();
        if (!texture)
            return;
        const slidelayout::Size picture{slide->size().cx, slide->size().cy};
        const slidelayout::Rect rect = slidelayout::fit(picture, area ? *area : picture);

        gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
        gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture);
        gs_blend_state_push();
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
        gs_matrix_push();
        gs_matrix_translate3f(rect.x, rect.y, 0.0f);
        while (gs_effect_loop(effect, "Draw"))
            gs_draw_sprite(texture, 0, uint32_t(rect.cx), uint32_t(rect.cy));
        gs_matrix_pop();
        gs_blend_state_pop();
    }

    // Playing after a stop or the end starts the set again from its first
    // slide, as a video does.
    void playPause(bool pause)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (pause) {
                if (state == OBS_MEDIA_STATE_PLAYING)
                    state = OBS_MEDIA_STATE_PAUSED;
                return;
            }
            if (state == OBS_MEDIA_STATE_PAUSED)
                state = OBS_MEDIA_STATE_PLAYING;
            if (state != OBS_MEDIA_STATE_STOPPED && state != OBS_MEDIA_STATE_ENDED)
                return;
        }
        restart();
    }

    void restart()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (slides.empty())
                return;
            timeNs = 0;
            state = OBS_MEDIA_STATE_PLAYING;
        }
        obs_source_media_started(source);
    }

    void stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (slides.empty())
            return;
        timeNs = 0;
        state = OBS_MEDIA_STATE_STOPPED;
    }

    int64_t durationMs()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int64_t(durationNs() / 1000000);
    }

    int64_t timeMs()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int64_t(timeNs / 1000000);
    }

    // Into the set's duration; an ended set waits on the chosen slide.
    void setTime(int64_t ms)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (slides.empty())
            return;
        timeNs = std::min(uint64_t(std::max<int64_t>(ms, 0)) * 1000000, durationNs());
        if (state == OBS_MEDIA_STATE_ENDED && timeNs < durationNs())
            state = OBS_MEDIA_STATE_PAUSED;
    }

    obs_media_state mediaState()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return state;
    }

private:
    // With the mutex held.
    uint64_t durationNs() const { return slides.size() * slideTimeNs; }
    const std::shared_ptr<Slide> &currentSlide() const
    {
        return slides[std::min<size_t>(timeNs / slideTimeNs, slides.size() - 1)];
    }

    obs_source_t *source;
    std::mutex mutex;
    Slides slides;
    uint64_t latestRequest = 0;
    uint64_t slideTimeNs = defaultSlideTimeMs * 1000000;
    uint64_t requestedSlideTimeNs = defaultSlideTimeMs * 1000000;
    bool loop = true;
    std::optional<slidelayout::Size> customSize;
    std::vector<std::string> requestedPaths; // of the latest request
    obs_media_state state = OBS_MEDIA_STATE_NONE;
    uint64_t timeNs = 0; // into the whole set
    // Last, so that it stops before the slides go.
    SlideLoader loader;
};

SlideshowSource *self(void *data)
{
    return static_cast<SlideshowSource *>(data);
}

} // namespace

void registerSlideshowSource()
{
    obs_source_info info{};
    info.id = slideshow::id;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags =
        OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_CONTROLLABLE_MEDIA;
    info.icon_type = OBS_ICON_TYPE_SLIDESHOW;
    info.get_name = [](void *) { return obs_module_text("Slideshow"); };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        return new SlideshowSource(settings, source);
    };
    info.destroy = [](void *data) { delete self(data); };
    info.get_defaults = [](obs_data_t *settings) {
        obs_data_set_default_int(settings, slideshow::slideTime, defaultSlideTimeMs);
        obs_data_set_default_string(settings, mediasources::useCustomSize, "");
        obs_data_set_default_bool(settings, slideshow::loop, true);
    };
    info.get_properties = [](void *) {
        obs_properties_t *props = obs_properties_create();
        obs_properties_add_editable_list(props, slideshow::files, obs_module_text("Files"),
                                         OBS_EDITABLE_LIST_TYPE_FILES,
                                         "Pictures (*.png *.jpg *.jpeg *.bmp *.webp)",
                                         nullptr);
        obs_properties_add_int(props, slideshow::slideTime, obs_module_text("SlideTime"),
                               int(shortestSlideTimeMs), 3600000, 50);
        obs_properties_add_bool(props, slideshow::loop, obs_module_text("Looping"));
        return props;
    };
    info.update = [](void *data, obs_data_t *settings) {
        self(data)->update(settings);
    };
    info.get_width = [](void *data) { return self(data)->size().cx; };
    info.get_height = [](void *data) { return self(data)->size().cy; };
    info.video_tick = [](void *data, float seconds) { self(data)->tick(seconds); };
    info.video_render = [](void *data, gs_effect_t *) { self(data)->render(); };
    info.media_play_pause = [](void *data, bool pause) { self(data)->playPause(pause); };
    info.media_restart = [](void *data) { self(data)->restart(); };
    info.media_stop = [](void *data) { self(data)->stop(); };
    info.media_get_duration = [](void *data) { return self(data)->durationMs(); };
    info.media_get_time = [](void *data) { return self(data)->timeMs(); };
    info.media_set_time = [](void *data, int64_t ms) { self(data)->setTime(ms); };
    info.media_get_state = [](void *data) { return self(data)->mediaState(); };
    obs_register_source(&info);
}
