// The engine for real: libobs on the test X server (Mesa's software
// renderer), started and shut down through the application object and the
// main window as the program does it.

#include "engineinit.h"

#include "app/hxapp.h"
#include "mainwindow/hx2mainwindow.h"
#include "platform/gpuprobe.h"
#include "store/configstore.h"

#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"
#include "testsupport/testhttpserver.h"
#include "testsupport/textfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <obs-module.h>
#include <obs.hpp>


using namespace std::chrono_literals;

namespace {

// Each test runs from the build's run directory, since the engine's module and data paths are
// relative to the current directory.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousDir = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(CORVANE_RUN_DIR));
    }
    void TearDown() override
    {
        // The application is destroyed first, shutting the engine down while the run directory is
        // still current. Only then is the previous directory restored.
        app.reset();
        QDir::setCurrent(previousDir);
    }

    // Builds the application object and runs the start-up steps up to the
    // hidden main window.
    void startEngine()
    {
        app = std::make_unique<HxApp>(argc, argv, nullptr);
        app->AppInit();
        // The main window asks the account service whether someone is
        // signed in: nobody is, so it only opens its login dialog.
        service.route("/screen/app/login", {200, "application/json", R"({"code": 0, "data": {}})"});
        service.route("/screen/app/status", {200, "application/json", R"({"code": 1000})"});
        // The application's host setting points at the local test server, so the account requests
        // are answered by the routes above.
        ConfigStore::instance().setValue(QStringLiteral("host"),
                                         QString::fromStdString(service.url("")));
        // Both checks are fatal, since later checks need a running engine and a main window.
        ASSERT_TRUE(app->OBSInit());
        ASSERT_NE(app->GetMainWindow(), nullptr);
    }

    // The profile config as the main window holds it after start-up.
    config_t *basic() { return app->GetMainWindow()->Config(); }

    // Makes tree a run tree like the build's, with browserModule (if any)
    // in place of the web-page module, and makes it the current directory.
    static void enterRunTree(const QTemporaryDir &tree, const QString &browserModule)
    {
        // The data directory is linked whole. Module files are linked one by one so every
        // obs-browser file can be left out, and the replacement is linked as obs-browser.so.
        const QString run = QStringLiteral(CORVANE_RUN_DIR);
        QFile::link(run + QStringLiteral("/data"), tree.path() + QStringLiteral("/data"));
        const QString modules = tree.path() + QStringLiteral("/obs-plugins/64bit/");
        QDir().mkpath(modules);
        for (const QString &name :
             QDir(run + QStringLiteral("/obs-plugins/64bit")).entryList(QDir::Files)) {
            if (!name.startsWith(QStringLiteral("obs-browser")))
                QFile::link(run + QStringLiteral("/obs-plugins/64bit/") + name, modules + name);
        }
        if (!browserModule.isEmpty())
            QFile::link(browserModule, modules + QStringLiteral("obs-browser.so"));
        // With this tree as the current directory, the engine loads modules from it instead of
        // from the build's tree.
        QDir::setCurrent(tree.path());
    }

    void writeProfile(const std::string &content)
    {
        // Must run before startEngine, because the profile is read during start-up.
        writeTextFile(home.configPath("lumora/basic/profiles/Untitled/basic.ini"),
                      content);
    }

    TempHome home;
    TestHttpServer service;
    LogCapture log;
    int argc = 1;
    // Writable storage for argv[0]; argv ends with a null pointer.
    char name[8] = "corvane";
    char *argv[2] = {name, nullptr};
    std::unique_ptr<HxApp> app;
    QString previousDir;
};

} // namespace

TEST_F(EngineTest, StartsWithTheProfileAndShutsDownInOrder)
{
    startEngine();

    obs_video_info ovi{};
    ASSERT_TRUE(obs_get_video_info(&ovi));
    // Default sizes and rate from the profile's defaults: 1920x1080 at 30 fps in NV12.
    EXPECT_EQ(ovi.base_width, 1920u);
    EXPECT_EQ(ovi.output_height, 1080u);
    EXPECT_EQ(ovi.fps_num, 30u);
    EXPECT_EQ(ovi.output_format, VIDEO_FORMAT_NV12);

    // No encoders are registered here: x264 and, on the software renderer,
    // the speed preset.
    EXPECT_STREQ(config_get_string(basic(), "SimpleOutput", "StreamEncoder"), "x264");
    // On the software renderer the probe reports a low-end adapter, so the speed preset is chosen
    // and its 4500 kbps video bitrate applied.
    EXPECT_STREQ(config_get_string(basic(), "Video", "QualityPreset"), "speed");
    EXPECT_EQ(config_get_uint(basic(), "SimpleOutput", "VBitrate"), 4500u);
    EXPECT_TRUE(log.contains(LOG_INFO, "[HX2] GPU auto-detect: LOW-END"));
    EXPECT_TRUE(log.contains(LOG_INFO, "Loaded Modules:"));

    // The web-page module of the run tree gives the factory.
    EXPECT_NE(obs_get_module("obs-browser"), nullptr);
    EXPECT_NE(app->GetMainWindow()->GetWebViewFactory(), nullptr);
    EXPECT_NE(obs_get_module("media-sources"), nullptr);
    EXPECT_FALSE(app->GetMainWindow()->isVisible());

    // A guarded pointer, so it reads as null once the application's shutdown destroys the window.
    QPointer<Hx2MainWindow> window = app->GetMainWindow();
    app.reset();
    EXPECT_TRUE(window.isNull());
    // Resetting the application must also shut the engine down.
    EXPECT_FALSE(obs_initialized());
}

TEST_F(EngineTest, WithoutTheWebPageModuleThereIsNoFactoryAndStartUpSucceeds)
{
    // A run tree like the build's, but without the web-page module.
    QTemporaryDir tree;
    // An empty module path links no replacement, so the tree has no web-page module at all.
    enterRunTree(tree, QString());

    startEngine();
    EXPECT_EQ(obs_get_module("obs-browser"), nullptr);
    EXPECT_EQ(app->GetMainWindow()->GetWebViewFactory(), nullptr);
}

// A web-page module built against another version of the web-view
// interface: its factory is refused with a log line, the start goes on.
TEST_F(EngineTest, WebPageModuleOfAnotherInterfaceVersionIsRefused)
{
    QTemporaryDir tree;
    // This module reports interface version 2 while the program needs 1. The factory is refused,
    // but the module itself stays loaded.
    enterRunTree(tree, QStringLiteral(FOREIGN_BROWSER_MODULE));

    startEngine();
    EXPECT_NE(obs_get_module("obs-browser"), nullptr);
    EXPECT_EQ(app->GetMainWindow()->GetWebViewFactory(), nullptr);
    EXPECT_TRUE(log.contains(LOG_WARNING, "web-view interface version 2, this program needs 1"));
}

TEST_F(EngineTest, StoredQualityPresetIsReappliedAtEveryStart)
{
    // A stored preset skips GPU probing and is applied over the stored values: VBitrate 1000
    // becomes 12500 and ScaleType area becomes lanczos.
    writeProfile("[Video]\nQualityPreset=quality\nScaleType=area\n"
                 "[SimpleOutput]\nVBitrate=1000\n");
    startEngine();
    EXPECT_EQ(config_get_uint(basic(), "SimpleOutput", "VBitrate"), 12500u);
    EXPECT_STREQ(config_get_string(basic(), "Video", "ScaleType"), "lanczos");
    EXPECT_FALSE(log.contains("GPU auto-detect"));
}

TEST_F(EngineTest, StoredDirect3DRendererStillStartsOnOpenGL)
{
    // A Direct3D renderer name stored in the global config still ends with the OpenGL module
    // loaded.
    writeTextFile(home.configPath("lumora/global.ini"),
                  "[Video]\nRenderer=Direct3D 11\n");
    startEngine();
    EXPECT_TRUE(log.contains("OpenGL loaded successfully"));
}

TEST_F(EngineTest, BrokenStoredSizesFallBackAndAreWrittenBack)
{
    // Output width 0 is a broken size, so the base of 640x360 takes its place. FPSCommon 59.94
    // must come out as the fraction 60000/1001.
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
    // The corrected width must be in the saved file, not only in the engine.
    EXPECT_NE(file.find("OutputCX=640"), std::string::npos) << file;
}

TEST_F(EngineTest, ResetVideoRendersTheCanvasAtTheNewSize)
{
    startEngine();
    // The sizes are changed only in memory, and resetVideo reads them from there.
    config_set_uint(basic(), "Video", "BaseCX", 640);
    config_set_uint(basic(), "Video", "BaseCY", 360);
    config_set_uint(basic(), "Video", "OutputCX", 640);
    config_set_uint(basic(), "Video", "OutputCY", 360);
    ASSERT_EQ(engine::resetVideo(basic(), GetGlobalConfig()), OBS_VIDEO_SUCCESS);

    registerColourSource();
    // A source matching the canvas size; the expected centre colour below is full red.
    OBSSourceAutoRelease red = createColourSource(0xffff0000, 640, 360);
    ASSERT_NE(red.Get(), nullptr);
    obs_set_output_source(0, red);

    {
        FrameReader reader;
        // Waits, bounded by kMachineWait, until the centre pixels of at least 30 frames have been
        // read at the new size.
        waitProcessing([&]() { return reader.centreHistory().size() >= 30; }, kMachineWait);
        ASSERT_GE(reader.centreHistory().size(), 30u);
        EXPECT_EQ(reader.width(), 640u);
        const Bgra centre = reader.centre();
        // Each channel may be off by up to 8 from pure red.
        EXPECT_NEAR(centre.b, 0, 8);
        EXPECT_NEAR(centre.g, 0, 8);
        EXPECT_NEAR(centre.r, 255, 8);
    }
    // Detaches the source from output channel 0 before teardown shuts the engine down.
    obs_set_output_source(0, nullptr);
}

TEST(GpuProbe, SoftwareRendererOnTheTestServer)
{
    // Probes the adapter of the test display; an empty failedStep means every step ran.
    const GpuFacts facts = gpuprobe::probeDefaultAdapter();
    EXPECT_EQ(facts.failedStep, "");
    EXPECT_TRUE(facts.softwareRenderer) << facts.renderer;
    EXPECT_GE(facts.featureLevel, 0xb000u);
}

TEST(GpuProbe, NoDisplayIsAFailureNotACrash)
{
    const QByteArray display = qgetenv("DISPLAY");
    // A display name no server answers. The old value is restored before any check, so later tests
    // keep their display.
    qputenv("DISPLAY", ":none");
    const GpuFacts facts = gpuprobe::probeDefaultAdapter();
    qputenv("DISPLAY", display);
    EXPECT_EQ(facts.failedStep, "XOpenDisplay");
    // A failed probe falls back to the speed preset.
    EXPECT_EQ(choosePreset(facts).preset, "speed");
}

TEST(EngineMessages, VideoResetFailures)
{
    // Each code that has its own message, then OBS_VIDEO_FAIL for the generic one.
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
