#include "slideshowsource.h"

#include "slidelayout.h"
#include "slideloader.h"

#include <obs-module.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int64_t defaultSlideTimeMs = 8000;
constexpr int64_t shortestSlideTimeMs = 50;

// The longest texture side the renderer takes (OpenGL here).
constexpr uint32_t largestTextureSide = 16384;

class SlideshowSource {
public:
    explicit SlideshowSource(obs_data_t *settings)
        : loader([this](uint64_t request, Slides loaded) { arrive(request, std::move(loaded)); },
                 largestTextureSide)
    {
        update(settings);
    }

    // The pictures are decoded by the loader; until they are there the
    // source shows what it showed before.
    void update(obs_data_t *settings)
    {
        std::vector<std::string> paths;
        obs_data_array_t *files = obs_data_get_array(settings, "files");
        const size_t count = obs_data_array_count(files);
        for (size_t i = 0; i < count; ++i) {
            obs_data_t *item = obs_data_array_item(files, i);
            std::string path = obs_data_get_string(item, "value");
            obs_data_release(item);
            if (!path.empty())
                paths.push_back(std::move(path));
        }
        obs_data_array_release(files);

        const int64_t slideMs = std::max<int64_t>(
            shortestSlideTimeMs, obs_data_get_int(settings, "slide_time"));
        const auto custom =
            slidelayout::parseSize(obs_data_get_string(settings, "use_custom_size"));

        uint64_t request;
        {
            std::lock_guard<std::mutex> lock(mutex);
            slideTimeNs = uint64_t(slideMs) * 1000000;
            customSize = custom;
            request = ++latestRequest;
        }
        loader.load(request, std::move(paths));
    }

    // On the loader's thread: the decoded pictures of a request.
    void arrive(uint64_t request, Slides loaded)
    {
        Slides old;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (request != latestRequest)
                return; // a newer request is on its way
            old.swap(slides);
            slides = std::move(loaded);
            current = 0;
            elapsedNs = 0;
        }
    }

    slidelayout::Size size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (customSize)
            return *customSize;
        if (slides.empty())
            return {};
        const gs_image_file_t &image = slides[current]->image.image3.image2.image;
        return {image.cx, image.cy};
    }

    void tick(float seconds)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (slides.size() < 2)
            return;
        elapsedNs += uint64_t(double(seconds) * 1e9);
        if (elapsedNs >= slideTimeNs) {
            elapsedNs = 0;
            current = (current + 1) % slides.size();
        }
    }

    void render()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (slides.empty())
            return;
        Slide &slide = *slides[current];
        if (!slide.uploaded) {
            gs_image_file4_init_texture(&slide.image);
            slide.uploaded = true;
        }
        const gs_image_file_t &image = slide.image.image3.image2.image;
        if (!image.texture)
            return;
        const slidelayout::Size picture{image.cx, image.cy};
        const slidelayout::Rect rect =
            slidelayout::fit(picture, customSize ? *customSize : picture);

        gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
        gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"),
                              image.texture);
        gs_blend_state_push();
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
        gs_matrix_push();
        gs_matrix_translate3f(rect.x, rect.y, 0.0f);
        while (gs_effect_loop(effect, "Draw"))
            gs_draw_sprite(image.texture, 0, uint32_t(rect.cx), uint32_t(rect.cy));
        gs_matrix_pop();
        gs_blend_state_pop();
    }

private:
    std::mutex mutex;
    Slides slides;
    uint64_t latestRequest = 0;
    uint64_t slideTimeNs = defaultSlideTimeMs * 1000000;
    std::optional<slidelayout::Size> customSize;
    size_t current = 0;
    uint64_t elapsedNs = 0;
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
    info.id = "slideshow";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
    info.icon_type = OBS_ICON_TYPE_SLIDESHOW;
    info.get_name = [](void *) { return obs_module_text("Slideshow"); };
    info.create = [](obs_data_t *settings, obs_source_t *) -> void * {
        return new SlideshowSource(settings);
    };
    info.destroy = [](void *data) { delete self(data); };
    info.get_defaults = [](obs_data_t *settings) {
        obs_data_set_default_int(settings, "slide_time", defaultSlideTimeMs);
        obs_data_set_default_string(settings, "use_custom_size", "");
    };
    info.get_properties = [](void *) {
        obs_properties_t *props = obs_properties_create();
        obs_properties_add_editable_list(props, "files", obs_module_text("Files"),
                                         OBS_EDITABLE_LIST_TYPE_FILES,
                                         "Pictures (*.png *.jpg *.jpeg *.bmp *.webp)",
                                         nullptr);
        obs_properties_add_int(props, "slide_time", obs_module_text("SlideTime"),
                               int(shortestSlideTimeMs), 3600000, 50);
        return props;
    };
    info.update = [](void *data, obs_data_t *settings) {
        self(data)->update(settings);
    };
    info.get_width = [](void *data) { return self(data)->size().cx; };
    info.get_height = [](void *data) { return self(data)->size().cy; };
    info.video_tick = [](void *data, float seconds) { self(data)->tick(seconds); };
    info.video_render = [](void *data, gs_effect_t *) { self(data)->render(); };
    obs_register_source(&info);
}
