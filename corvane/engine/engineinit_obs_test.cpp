// The engine for real: libobs on the test X server (Mesa's software
// renderer), started and shut down through the application object and the
// main window as the program does it.

#include "engineinit.h"

#include "app/hxapp.h"
#include "logcapture.h"
#include "mainwindow/hx2mainwindow.h"
#include "platform/gpuprobe.h"
#include "temphome.h"
#include "textfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <obs-module.h>
#include <obs.hpp>
#include <graphics/graphics.h>

#include <atomic>
#include <mutex>

using namespace std::chrono_literals;

namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousDir = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(CORVANE_RUN_DIR));
    }
    void TearDown() override
    {
        app.reset();
        QDir::setCurrent(previousDir);
    }

    // Builds the application object and runs the start-up steps up to the
    // hidden main window.
    void startEngine()
    {
        app = std::make_unique<HxApp>(argc, argv, nullptr);
        app->AppInit();
        ASSERT_TRUE(app->OBSInit());
        ASSERT_NE(app->GetMainWindow(), nullptr);
    }

    config_t *basic() { return app->GetMainWindow()->Config(); }

    void writeProfile(const std::string &content)
    {
        writeTextFile(home.configPath("lumora/basic/profiles/Untitled/basic.ini"),
                      content);
    }

    TempHome home;
    LogCapture log;
    int argc = 1;
    char name[8] = "corvane";
    char *argv[2] = {name, nullptr};
    std::unique_ptr<HxApp> app;
    QString previousDir;
};

// A source that fills its area with one colour.
struct SolidSource {
    static const char *id() { return "corvane_test_solid"; }

    static void registerType()
    {
        obs_source_info info{};
        info.id = id();
        info.type = OBS_SOURCE_TYPE_INPUT;
        info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
        info.get_name = [](void *) { return "solid"; };
        info.create = [](obs_data_t *, obs_source_t *) -> void * {
            return new int(1);
        };
        info.destroy = [](void *data) { delete static_cast<int *>(data); };
        info.get_width = [](void *) -> uint32_t { return 640; };
        info.get_height = [](void *) -> uint32_t { return 360; };
        info.video_render = [](void *, gs_effect_t *) {
            gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
            gs_eparam_t *color = gs_effect_get_param_by_name(solid, "color");
            vec4 red;
            vec4_set(&red, 1.0f, 0.0f, 0.0f, 1.0f);
            gs_effect_set_vec4(color, &red);
            while (gs_effect_loop(solid, "Solid"))
                gs_draw_sprite(nullptr, 0, 640, 360);
        };
        obs_register_source(&info);
    }
};

struct FrameGrab {
    std::mutex mutex;
    std::atomic<int> frames{0};
    uint8_t centre[4] = {};
    uint32_t width = 0;

    static void receive(void *param, video_data *frame)
    {
        auto *self = static_cast<FrameGrab *>(param);
        std::lock_guard<std::mutex> lock(self->mutex);
        const uint8_t *row = frame->data[0] + frame->linesize[0] * 180;
        memcpy(self->centre, row + 320 * 4, 4);
        self->width = frame->linesize[0] / 4;
        self->frames++;
    }
};

} // namespace

TEST_F(EngineTest, StartsWithTheProfileAndShutsDownInOrder)
{
    startEngine();

    obs_video_info ovi{};
    ASSERT_TRUE(obs_get_video_info(&ovi));
    EXPECT_EQ(ovi.base_width, 1920u);
    EXPECT_EQ(ovi.output_height, 1080u);
    EXPECT_EQ(ovi.fps_num, 30u);
    EXPECT_EQ(ovi.output_format, VIDEO_FORMAT_NV12);

    // No encoders are registered here: x264 and, on the software renderer,
    // the speed preset.
    EXPECT_STREQ(config_get_string(basic(), "SimpleOutput", "StreamEncoder"), "x264");
    EXPECT_STREQ(config_get_string(basic(), "Video", "QualityPreset"), "speed");
    EXPECT_EQ(config_get_uint(basic(), "SimpleOutput", "VBitrate"), 4500u);
    EXPECT_TRUE(log.contains(LOG_INFO, "[HX2] GPU auto-detect: LOW-END"));
    EXPECT_TRUE(log.contains(LOG_INFO, "Loaded Modules:"));

    // The web-page module of the run tree gives the factory.
    EXPECT_NE(obs_get_module("obs-browser"), nullptr);
    EXPECT_NE(app->GetMainWindow()->GetWebViewFactory(), nullptr);
    EXPECT_NE(obs_get_module("media-sources"), nullptr);
    EXPECT_FALSE(app->GetMainWindow()->isVisible());

    QPointer<Hx2MainWindow> window = app->GetMainWindow();
    app.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(obs_initialized());
}

TEST_F(EngineTest, WithoutTheWebPageModuleThereIsNoFactoryAndStartUpSucceeds)
{
    // A run tree like the build's, but without the web-page module.
    QTemporaryDir tree;
    const QString run = QStringLiteral(CORVANE_RUN_DIR);
    QFile::link(run + QStringLiteral("/data"), tree.path() + QStringLiteral("/data"));
    const QString modules = tree.path() + QStringLiteral("/obs-plugins/64bit");
    QDir().mkpath(modules);
    for (const QString &name :
         QDir(run + QStringLiteral("/obs-plugins/64bit")).entryList(QDir::Files)) {
        if (!name.startsWith(QStringLiteral("obs-browser")))
            QFile::link(run + QStringLiteral("/obs-plugins/64bit/") + name,
                        modules + QStringLiteral("/") + name);
    }
    QDir::setCurrent(tree.path());

    startEngine();
    EXPECT_EQ(obs_get_module("obs-browser"), nullptr);
    EXPECT_EQ(app->GetMainWindow()->GetWebViewFactory(), nullptr);
}

TEST_F(EngineTest, StoredQualityPresetIsReappliedAtEveryStart)
{
    writeProfile("[Video]\nQualityPreset=quality\nScaleType=area\n"
                 "[SimpleOutput]\nVBitrate=1000\n");
    startEngine();
    EXPECT_EQ(config_get_uint(basic(), "SimpleOutput", "VBitrate"), 12500u);
    EXPECT_STREQ(config_get_string(basic(), "Video", "ScaleType"), "lanczos");
    EXPECT_FALSE(log.contains("GPU auto-detect"));
}

TEST_F(EngineTest, StoredDirect3DRendererStillStartsOnOpenGL)
{
    writeTextFile(home.configPath("lumora/global.ini"),
                  "[Video]\nRenderer=Direct3D 11\n");
    startEngine();
    EXPECT_TRUE(log.contains("OpenGL loaded successfully"));
}

TEST_F(EngineTest, BrokenStoredSizesFallBackAndAreWrittenBack)
{
    writeProfile("[Video]\nBaseCX=640\nBaseCY=360\nOutputCX=0\nOutputCY=360\n"
                 "FPSType=0\nFPSCommon=59.94\n");
    startEngine();

    obs_video_info ovi{};
    ASSERT_TRUE(obs_get_video_info(&ovi));
    EXPECT_EQ(ovi.output_width, 640u);
    EXPECT_EQ(ovi.output_height, 360u);
    EXPECT_EQ(ovi.fps_num, 60000u);
    EXPECT_EQ(ovi.fps_den, 1001u);
    const std::string file = readTextFile(
        home.configPath("lumora/basic/profiles/Untitled/basic.ini"));
    EXPECT_NE(file.find("OutputCX=640"), std::string::npos) << file;
}

TEST_F(EngineTest, ResetVideoRendersTheCanvasAtTheNewSize)
{
    startEngine();
    config_set_uint(basic(), "Video", "BaseCX", 640);
    config_set_uint(basic(), "Video", "BaseCY", 360);
    config_set_uint(basic(), "Video", "OutputCX", 640);
    config_set_uint(basic(), "Video", "OutputCY", 360);
    ASSERT_EQ(engine::resetVideo(basic(), GetGlobalConfig()), OBS_VIDEO_SUCCESS);

    SolidSource::registerType();
    OBSSourceAutoRelease solid =
        obs_source_create(SolidSource::id(), "solid", nullptr, nullptr);
    ASSERT_NE(solid.Get(), nullptr);
    obs_set_output_source(0, solid);

    FrameGrab grab;
    video_scale_info bgra{};
    bgra.format = VIDEO_FORMAT_BGRA;
    bgra.width = 640;
    bgra.height = 360;
    bgra.range = VIDEO_RANGE_FULL;
    bgra.colorspace = VIDEO_CS_SRGB;
    obs_add_raw_video_callback(&bgra, FrameGrab::receive, &grab);

    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (grab.frames < 30 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    obs_remove_raw_video_callback(FrameGrab::receive, &grab);
    obs_set_output_source(0, nullptr);

    ASSERT_GE(grab.frames, 30);
    std::lock_guard<std::mutex> lock(grab.mutex);
    EXPECT_EQ(grab.width, 640u);
    EXPECT_NEAR(grab.centre[0], 0, 8);   // blue
    EXPECT_NEAR(grab.centre[1], 0, 8);   // green
    EXPECT_NEAR(grab.centre[2], 255, 8); // red
}

TEST(GpuProbe, SoftwareRendererOnTheTestServer)
{
    const GpuFacts facts = gpuprobe::probeDefaultAdapter();
    EXPECT_EQ(facts.failedStep, "");
    EXPECT_TRUE(facts.softwareRenderer) << facts.renderer;
    EXPECT_GE(facts.featureLevel, 0xb000u);
}

TEST(GpuProbe, NoDisplayIsAFailureNotACrash)
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":none");
    const GpuFacts facts = gpuprobe::probeDefaultAdapter();
    qputenv("DISPLAY", display);
    EXPECT_EQ(facts.failedStep, "XOpenDisplay");
    EXPECT_EQ(choosePreset(facts).preset, "speed");
}

TEST(EngineMessages, VideoResetFailures)
{
    EXPECT_EQ(engine::videoResetFailure(OBS_VIDEO_MODULE_NOT_FOUND),
              "Failed to initialize video:  Graphics module not found");
    EXPECT_EQ(engine::videoResetFailure(OBS_VIDEO_INVALID_PARAM),
              "Failed to initialize video:  Invalid parameters");
    EXPECT_EQ(engine::videoResetFailure(OBS_VIDEO_NOT_SUPPORTED),
              "Failed to initialize video:\n\nRequired graphics API functionality "
              "not found.  Your GPU may not be supported.");
    EXPECT_EQ(engine::videoResetFailure(OBS_VIDEO_FAIL),
              "Failed to initialize video.  Your GPU may not be supported, or "
              "your graphics drivers may need to be updated.");
}
