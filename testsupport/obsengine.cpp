/*
 * Starts and stops libobs for tests on an X11 display through EGL, and supplies helpers around it:
 * FrameReader copies each BGRA output frame under a mutex and keeps its centre pixel,
 * SignalCounter counts one signal of one source, and a registered colour source draws a solid
 * rectangle. FrameReader reads the video settings when constructed, so it belongs after a started
 * engine.
 */
#include "obsengine.h"

#include "childprocess.h"

#include <X11/Xlib.h>

#include <obs-nix-platform.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <graphics/vec4.h>

ObsTestEngine::ObsTestEngine(uint32_t cx, uint32_t cy,
                             const std::string &moduleConfigDir)
{
    // Every failure below returns early and leaves ok false, which started() reports; the display
    // handle is kept so the destructor closes it either way.
    display = XOpenDisplay(nullptr);
    if (!display)
        return;
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
    // An empty moduleConfigDir passes null, leaving libobs without a module configuration path.
    if (!obs_startup("en-US",
                     moduleConfigDir.empty() ? nullptr : moduleConfigDir.c_str(),
                     nullptr))
        return;
    // libobs's own data files are looked up below the run tree given by CORVANE_RUN_DIR.
    obs_add_data_path(CORVANE_RUN_DIR "/data/libobs/");

    obs_video_info ovi{};
    ovi.graphics_module = "libobs-opengl";
    ovi.fps_num = 30;
    ovi.fps_den = 1;
    ovi.base_width = ovi.output_width = cx;
    ovi.base_height = ovi.output_height = cy;
    // The canvas itself is NV12, 709, partial range; FrameReader asks libobs for a separate BGRA,
    // full range, sRGB conversion of this output.
    ovi.output_format = VIDEO_FORMAT_NV12;
    ovi.gpu_conversion = true;
    ovi.colorspace = VIDEO_CS_709;
    ovi.range = VIDEO_RANGE_PARTIAL;
    ovi.scale_type = OBS_SCALE_BICUBIC;
    if (obs_reset_video(&ovi) != OBS_VIDEO_SUCCESS)
        return;
    obs_audio_info oai{48000, SPEAKERS_STEREO};
    if (!obs_reset_audio(&oai))
        return;
    ok = true;
}

ObsTestEngine::~ObsTestEngine()
{
    // Clearing every output channel drops the references libobs holds to sources a test left
    // there, before the shutdown below.
    for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel)
        obs_set_output_source(channel, nullptr);
    if (obs_initialized()) {
        // The graphics and audio threads may hold the last reference of a
        // source the test released a moment ago, and libobs destroys
        // sources on a queue of its own: both are done before the end, or
        // the shut-down frees what they are still working on.
        obs_wait_for_destroy_queue();
        obs_shutdown();
    }
    // display is held as void*, so it is cast back to Display* for Xlib.
    if (display)
        XCloseDisplay(static_cast<Display *>(display));
}

bool ObsTestEngine::loadModule(const std::string &name)
{
    // For a name "foo" this gives <run tree>/obs-plugins/64bit/foo.so and the data folder <run
    // tree>/data/obs-plugins/foo.
    const std::string binary = std::string(CORVANE_RUN_DIR) +
                               "/obs-plugins/64bit/" + name + ".so";
    const std::string data =
        std::string(CORVANE_RUN_DIR) + "/data/obs-plugins/" + name;
    obs_module_t *module = nullptr;
    if (obs_open_module(&module, binary.c_str(), data.c_str()) !=
        MODULE_SUCCESS)
        return false;
    // Opening only loads the binary; obs_init_module runs the module's load step and reports
    // whether it succeeded.
    return obs_init_module(module);
}

void logObsWarningsOnly()
{
    // The handler replaces the current one for good and is never restored; LOG_ERROR and
    // LOG_WARNING have lower numbers than LOG_INFO and LOG_DEBUG, so the comparison keeps only
    // those two.
    base_set_log_handler(
        [](int level, const char *format, va_list args, void *) {
            if (level <= LOG_WARNING) {
                vfprintf(stderr, format, args);
                fputc('\n', stderr);
            }
        },
        nullptr);
}

FrameReader::FrameReader()
{
    // The requested BGRA size is the output size at the time the reader is constructed.
    obs_video_info ovi{};
    obs_get_video_info(&ovi);
    video_scale_info bgra{};
    bgra.format = VIDEO_FORMAT_BGRA;
    bgra.width = ovi.output_width;
    bgra.height = ovi.output_height;
    bgra.range = VIDEO_RANGE_FULL;
    bgra.colorspace = VIDEO_CS_SRGB;
    obs_add_raw_video_callback(&bgra, receive, this);
}

FrameReader::~FrameReader()
{
    obs_remove_raw_video_callback(receive, this);
}

void FrameReader::receive(void *param, video_data *frame)
{
    // Runs once per output frame on a libobs thread, hence the lock around every member it writes.
    auto *self = static_cast<FrameReader *>(param);
    obs_video_info ovi{};
    obs_get_video_info(&ovi);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->frameWidth = ovi.output_width;
    self->frameHeight = ovi.output_height;
    // linesize may exceed width*4 when rows are padded, so the copy keeps stride-sized rows and
    // every reader steps by stride.
    self->stride = frame->linesize[0];
    self->latest.assign(frame->data[0],
                        frame->data[0] + size_t(self->stride) * self->frameHeight);
    // For a 320x180 frame the centre pixel is row 90, byte 160*4 = 640 of that row.
    const uint8_t *c = self->latest.data() +
                       size_t(self->stride) * (self->frameHeight / 2) +
                       (self->frameWidth / 2) * 4;
    self->history.push_back({c[0], c[1], c[2], c[3]});
    self->frames++;
}

bool FrameReader::waitFrames(int count, std::chrono::milliseconds timeout)
{
    // target is fixed from the count at call time, so earlier frames do not count: with 7 frames
    // seen and count 3 it waits for the tenth.
    const int target = frames + count;
    return waitUntil([&]() { return frames >= target; }, timeout);
}

Bgra FrameReader::pixel(uint32_t x, uint32_t y) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Before the first frame, or outside it, an all-zero pixel comes back, which isBlack also
    // accepts.
    if (latest.empty() || x >= frameWidth || y >= frameHeight)
        return {0, 0, 0, 0};
    // Bytes come in the order B, G, R, A, matching Bgra's members.
    const uint8_t *p = latest.data() + size_t(stride) * y + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

FrameReader::Frame FrameReader::latestFrame() const
{
    std::lock_guard<std::mutex> lock(mutex);
    Frame frame;
    if (latest.empty())
        return frame;
    frame.width = frameWidth;
    frame.height = frameHeight;
    frame.bgra.resize(size_t(frameWidth) * frameHeight * 4);
    // Rows are copied one by one to drop the stride padding, giving exactly width*4 bytes per row
    // in the result.
    for (uint32_t y = 0; y < frameHeight; ++y)
        memcpy(frame.bgra.data() + size_t(frameWidth) * 4 * y, latest.data() + size_t(stride) * y,
               size_t(frameWidth) * 4);
    return frame;
}

uint32_t FrameReader::width() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return frameWidth;
}

Bgra FrameReader::centre() const
{
    // The size is read under the lock, which is released before pixel() locks again because
    // std::mutex is not recursive; if a frame changes the size in between, pixel() still
    // bounds-checks.
    uint32_t cx, cy;
    {
        std::lock_guard<std::mutex> lock(mutex);
        cx = frameWidth;
        cy = frameHeight;
    }
    return pixel(cx / 2, cy / 2);
}

std::vector<Bgra> FrameReader::centreHistory() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return history;
}

void FrameReader::clearHistory()
{
    std::lock_guard<std::mutex> lock(mutex);
    history.clear();
}

SignalCounter::SignalCounter(obs_source_t *source, const char *signal)
    : handler(obs_source_get_signal_handler(source)), name(signal)
{
    // disconnect needs the same handler, name and pointer, so the name is kept in a string of its
    // own.
    signal_handler_connect(handler, name.c_str(), callback, this);
}

SignalCounter::~SignalCounter()
{
    signal_handler_disconnect(handler, name.c_str(), callback, this);
}

void SignalCounter::callback(void *param, calldata_t *)
{
    // The calldata is ignored; only the number of emissions is kept, in an atomic read by count().
    static_cast<SignalCounter *>(param)->calls++;
}

namespace {

struct ColourSource {
    // argb is fixed at creation, 0xAARRGGBB; cx and cy are in pixels and follow updates.
    uint32_t argb = 0;
    uint32_t cx = 0;
    uint32_t cy = 0;
};

} // namespace

void registerColourSource()
{
    obs_source_info info{};
    // The id must match the one createColourSource asks for.
    info.id = "corvane_test_colour";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // With CUSTOM_DRAW libobs passes no effect to video_render, which draws with the solid effect
    // itself.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
    info.get_name = [](void *) { return "colour"; };
    info.create = [](obs_data_t *settings, obs_source_t *) -> void * {
        auto *c = new ColourSource;
        c->argb = uint32_t(obs_data_get_int(settings, "color"));
        c->cx = uint32_t(obs_data_get_int(settings, "width"));
        c->cy = uint32_t(obs_data_get_int(settings, "height"));
        return c;
    };
    // Only the size is re-read; the colour stays what it was at creation.
    info.update = [](void *data, obs_data_t *settings) {
        auto *c = static_cast<ColourSource *>(data);
        c->cx = uint32_t(obs_data_get_int(settings, "width"));
        c->cy = uint32_t(obs_data_get_int(settings, "height"));
    };
    info.destroy = [](void *data) { delete static_cast<ColourSource *>(data); };
    info.get_width = [](void *data) { return static_cast<ColourSource *>(data)->cx; };
    info.get_height = [](void *data) { return static_cast<ColourSource *>(data)->cy; };
    info.video_render = [](void *data, gs_effect_t *) {
        const auto *c = static_cast<ColourSource *>(data);
        gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
        vec4 colour;
        vec4_from_bgra(&colour, c->argb); // 0xAARRGGBB in memory is B, G, R, A
        gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &colour);
        while (gs_effect_loop(solid, "Solid"))
            gs_draw_sprite(nullptr, 0, c->cx, c->cy);
    };
    obs_register_source(&info);
}

OBSSourceAutoRelease createColourSource(uint32_t argb, uint32_t cx, uint32_t cy)
{
    OBSDataAutoRelease settings = obs_data_create();
    // argb is stored as a 64-bit integer and cast back to 32 bits in create, so 0xFFFF0000 stays
    // opaque red.
    obs_data_set_int(settings, "color", argb);
    obs_data_set_int(settings, "width", cx);
    obs_data_set_int(settings, "height", cy);
    return obs_source_create("corvane_test_colour", "colour", settings, nullptr);
}

bool isRed(Bgra p)
{
    return p.r > 200 && p.g < 50 && p.b < 50;
}
bool isGreen(Bgra p)
{
    // isGreen accepts a weaker green (above 100) than isRed and isBlue require of their channels
    // (above 200).
    return p.g > 100 && p.r < 60 && p.b < 60;
}
bool isBlue(Bgra p)
{
    return p.b > 200 && p.r < 50 && p.g < 60;
}
bool isBlack(Bgra p)
{
    return p.r < 20 && p.g < 20 && p.b < 20;
}

std::string describe(Bgra p)
{
    // Alpha is left out: a red pixel reads "rgb(255,0,0)".
    return "rgb(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," +
           std::to_string(p.b) + ")";
}
