#include "mediasourcestest.h"
#include "testpictures.h"

#include "testsupport/childprocess.h"
#include "testsupport/deadline.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/textfiles.h"

#include <media-sources/mediasourcescontract.h>

#include <gtest/gtest.h>

#include <QDir>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace slideshow = mediasources::slideshow;

namespace {

OBSDataArrayAutoRelease filesArray(const std::vector<std::string> &paths)
{
    OBSDataArrayAutoRelease files = obs_data_array_create();
    for (const std::string &path : paths) {
        OBSDataAutoRelease item = obs_data_create();
        obs_data_set_string(item, slideshow::fileValue, path.c_str());
        obs_data_array_push_back(files, item);
    }
    return files;
}

// The threads of this process that decode slideshow pictures.
std::set<pid_t> loaderThreads()
{
    std::set<pid_t> threads;
    for (const QString &task :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm("/proc/self/task/" + task.toStdString() + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "slideshow-load")
            threads.insert(pid_t(task.toInt()));
    }
    return threads;
}

// The loader thread that is not among known, once it has named itself (0
// when none comes).
pid_t newLoaderThread(const std::set<pid_t> &known)
{
    pid_t found = 0;
    waitUntil(
        [&]() {
            for (pid_t thread : loaderThreads())
                found = known.count(thread) ? found : thread;
            return found != 0;
        },
        kMachineWait);
    return found;
}

// Processor time a thread of this process has used so far, in seconds.
double threadCpuSeconds(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // After the name in parentheses: state is field 3, utime 14, stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            user = std::stoull(field);
        if (index == 15)
            system = std::stoull(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class SlideshowTest : public MediaSourcesTest {
protected:
    // loop is left at its default unless turned off.
    OBSSourceAutoRelease show(const std::vector<std::string> &paths,
                              const char *customSize, int slideTime = -1,
                              bool loop = true)
    {
        OBSSourceAutoRelease source = createSlideshow(paths, customSize, slideTime, loop);
        obs_set_output_source(0, source);
        return source;
    }

    // Not shown: nothing draws it.
    static OBSSourceAutoRelease createSlideshow(const std::vector<std::string> &paths,
                                                const char *customSize, int slideTime = -1,
                                                bool loop = true)
    {
        OBSDataAutoRelease settings = obs_data_create();
        OBSDataArrayAutoRelease files = filesArray(paths);
        obs_data_set_array(settings, slideshow::files, files);
        obs_data_set_string(settings, mediasources::useCustomSize, customSize);
        if (slideTime > 0)
            obs_data_set_int(settings, slideshow::slideTime, slideTime);
        if (!loop)
            obs_data_set_bool(settings, slideshow::loop, false);
        return obs_source_create(slideshow::id, "pictures", settings, nullptr);
    }

    // A red and a blue slide of a second each.
    OBSSourceAutoRelease showRedThenBlue()
    {
        makeColourPicture(file("red.png"), "red");
        makeColourPicture(file("blue.png"), "blue");
        return show({file("red.png"), file("blue.png")}, "320x180", 1000);
    }

    static bool inState(obs_source_t *source, obs_media_state state)
    {
        return waitUntil([&]() { return obs_source_media_get_state(source) == state; },
                         kMachineWait);
    }
};

} // namespace

TEST_F(SlideshowTest, TwoPicturesSwitchAfterTheSlideTime)
{
    makeColourPicture(file("red.png"), "red");
    makeColourPicture(file("blue.jpg"), "blue");
    OBSSourceAutoRelease source =
        show({file("red.png"), file("blue.jpg")}, "320x180", 400);

    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, kMachineWait));
    EXPECT_TRUE(waitUntil([&]() { return isBlue(reader.centre()); }, kMachineWait));
    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, kMachineWait));
}

TEST_F(SlideshowTest, SlideTimeDefaultIsInTheSettings)
{
    makeColourPicture(file("red.png"), "red");
    OBSSourceAutoRelease source = show({file("red.png")}, "");
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    EXPECT_EQ(obs_data_get_int(settings, slideshow::slideTime), 8000);
    // Without a custom size the source has the picture's size (once read).
    EXPECT_TRUE(waitUntil([&]() { return obs_source_get_width(source) == 320u; }, kMachineWait));
}

TEST_F(SlideshowTest, CustomSizeFitsThePictureCentred)
{
    makeColourPicture(file("wide.png"), "red", "160x40");
    OBSSourceAutoRelease source = show({file("wide.png")}, "320x180");
    EXPECT_EQ(obs_source_get_width(source), 320u);
    EXPECT_EQ(obs_source_get_height(source), 180u);

    // 160x40 fitted into 320x180 is 320x80, from y = 50 to 130.
    ASSERT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, kMachineWait));
    EXPECT_TRUE(isBlack(reader.pixel(160, 20))) << describe(reader.pixel(160, 20));
    EXPECT_TRUE(isRed(reader.pixel(10, 60))) << describe(reader.pixel(10, 60));
    EXPECT_TRUE(isBlack(reader.pixel(160, 160))) << describe(reader.pixel(160, 160));
}

TEST_F(SlideshowTest, FileThatIsNotAPictureShowsNothing)
{
    writeTextFile(file("notes.png"), "not a picture");
    OBSSourceAutoRelease source = show({file("notes.png")}, "320x180");
    // It says so in its state, as a video that cannot be read does.
    ASSERT_TRUE(
        waitUntil([&]() { return obs_source_media_get_state(source) == OBS_MEDIA_STATE_ERROR; },
                  kMachineWait));
    ASSERT_TRUE(reader.waitFrames(5, 5s));
    EXPECT_TRUE(isBlack(reader.centre()));
    // One line of ours (libobs's loader adds its own).
    int lines = 0;
    for (const auto &line : log.lines())
        lines += line.text.rfind("[slideshow]", 0) == 0 &&
                 line.text.find("notes.png") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// Reading a large picture happens away from the caller: creating and
// updating the source return long before the picture is ready (judged
// against how long the picture takes on this machine), and it shows then.
TEST_F(SlideshowTest, LargePicturesAreReadWithoutHoldingTheCaller)
{
    makeColourPicture(file("large-red.png"), "red", "6000x6000");
    makeColourPicture(file("large-blue.png"), "blue", "6000x6000");

    const auto created = std::chrono::steady_clock::now();
    OBSSourceAutoRelease source = show({file("large-red.png")}, "320x180");
    const auto createMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - created);
    ASSERT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, kMachineWait));
    const auto readyMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - created);
    EXPECT_LT(createMs.count() * 2, readyMs.count())
        << "creating the source waited for the picture (" << createMs.count() << " of "
        << readyMs.count() << " ms)";

    OBSDataAutoRelease settings = obs_source_get_settings(source);
    OBSDataArrayAutoRelease files = obs_data_array_create();
    OBSDataAutoRelease item = obs_data_create();
    obs_data_set_string(item, slideshow::fileValue, file("large-blue.png").c_str());
    obs_data_array_push_back(files, item);
    obs_data_set_array(settings, slideshow::files, files);
    const auto updated = std::chrono::steady_clock::now();
    obs_source_update(source, settings);
    const auto updateMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - updated);
    ASSERT_TRUE(waitUntil([&]() { return isBlue(reader.centre()); }, kMachineWait));
    const auto shownMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - updated);
    EXPECT_LT(updateMs.count() * 2, shownMs.count())
        << "updating the source waited for the picture (" << updateMs.count() << " of "
        << shownMs.count() << " ms)";
}

// A picture with a side beyond what the graphics hold is shown scaled down,
// with a line in the log, instead of leaving the slide empty.
TEST_F(SlideshowTest, PictureLargerThanTheGraphicsHoldIsScaledDown)
{
    makeColourPicture(file("banner.png"), "red", "20000x1200");
    OBSSourceAutoRelease source = show({file("banner.png")}, "320x180");

    // Scaled to 16384x983 and fitted into 320x180: a band of 320x19 across
    // the middle.
    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, kMachineWait))
        << describe(reader.centre());
    EXPECT_TRUE(isBlack(reader.pixel(160, 40))) << describe(reader.pixel(160, 40));
    EXPECT_TRUE(log.contains("[slideshow] '" + file("banner.png") +
                             "' is 20000x1200, larger than the graphics can hold"));
}

// The set reports itself as started only once its first picture has been
// read; before that there is nothing to play.
TEST_F(SlideshowTest, MediaStartedOnceThePictureIsReady)
{
    makeColourPicture(file("red.png"), "red");
    OBSSourceAutoRelease source = show({}, "320x180", 1000);
    SignalCounter started(source, "media_started");
    ASSERT_TRUE(obs_source_media_get_state(source) == OBS_MEDIA_STATE_NONE);
    EXPECT_EQ(obs_source_media_get_duration(source), 0);

    OBSDataAutoRelease settings = obs_source_get_settings(source);
    OBSDataArrayAutoRelease files = filesArray({file("red.png")});
    obs_data_set_array(settings, slideshow::files, files);
    obs_source_update(source, settings);

    ASSERT_TRUE(waitUntil([&]() { return started.count() == 1; }, kMachineWait));
    EXPECT_EQ(obs_source_media_get_state(source), OBS_MEDIA_STATE_PLAYING);
    EXPECT_EQ(obs_source_media_get_duration(source), 1000);
    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, kMachineWait));
    ASSERT_TRUE(reader.waitFrames(10, 5s));
    EXPECT_EQ(started.count(), 1);
}

struct SlideEndCase {
    const char *name;
    bool loop;
};

void PrintTo(const SlideEndCase &c, std::ostream *out)
{
    *out << "loop " << c.name;
}

class SlideshowEndTest : public SlideshowTest,
                         public ::testing::WithParamInterface<SlideEndCase> {};

// One picture of a second: without loop the set ends once (and keeps its
// picture); with loop it plays on and its time starts again from 0.
TEST_P(SlideshowEndTest, SinglePictureAfterItsSlideTime)
{
    const bool loop = GetParam().loop;
    makeColourPicture(file("red.png"), "red");
    OBSSourceAutoRelease source = show({file("red.png")}, "320x180", 1000, loop);
    SignalCounter ended(source, "media_ended");

    ASSERT_TRUE(inState(source, OBS_MEDIA_STATE_PLAYING));
    EXPECT_EQ(obs_source_media_get_duration(source), 1000);
    ASSERT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, kMachineWait));

    if (loop) {
        int64_t latest = 0;
        bool wrapped = false;
        EXPECT_TRUE(waitUntil(
            [&]() {
                const int64_t now = obs_source_media_get_time(source);
                wrapped = wrapped || now < latest;
                latest = now;
                return wrapped;
            },
            5s));
        EXPECT_EQ(obs_source_media_get_state(source), OBS_MEDIA_STATE_PLAYING);
        EXPECT_LT(obs_source_media_get_time(source), 1000);
    } else {
        ASSERT_TRUE(inState(source, OBS_MEDIA_STATE_ENDED));
        EXPECT_EQ(obs_source_media_get_time(source), 1000);
    }
    // Well past the slide time again.
    ASSERT_TRUE(reader.waitFrames(45, 5s));
    EXPECT_EQ(ended.count(), loop ? 0 : 1);
    EXPECT_EQ(obs_source_media_get_state(source),
              loop ? OBS_MEDIA_STATE_PLAYING : OBS_MEDIA_STATE_ENDED);
    EXPECT_TRUE(isRed(reader.centre())) << describe(reader.centre());
}

INSTANTIATE_TEST_SUITE_P(Loop, SlideshowEndTest,
                         ::testing::Values(SlideEndCase{"Off", false},
                                           SlideEndCase{"On", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Paused on the second slide, the time and the picture stay (and can be
// set); restart goes back to the first slide at time 0 and plays.
TEST_F(SlideshowTest, PauseHoldsTheSlideAndRestartGoesBackToTheFirst)
{
    OBSSourceAutoRelease source = showRedThenBlue();
    SignalCounter paused(source, "media_pause");
    SignalCounter restarted(source, "media_restart");
    SignalCounter started(source, "media_started");
    ASSERT_TRUE(waitUntil([&]() { return isBlue(reader.centre()); }, kMachineWait));
    EXPECT_EQ(obs_source_media_get_duration(source), 2000);

    obs_source_media_play_pause(source, true);
    ASSERT_TRUE(inState(source, OBS_MEDIA_STATE_PAUSED));
    const int64_t pausedAt = obs_source_media_get_time(source);
    EXPECT_GE(pausedAt, 1000);
    ASSERT_TRUE(reader.waitFrames(5, 5s));
    reader.clearHistory();
    // About one and a half slide times.
    ASSERT_TRUE(reader.waitFrames(45, 5s));
    EXPECT_EQ(obs_source_media_get_time(source), pausedAt);
    for (const Bgra &centre : reader.centreHistory())
        ASSERT_TRUE(isBlue(centre)) << describe(centre);
    EXPECT_TRUE(waitUntil([&]() { return paused.count() == 1; }, kMachineWait));

    // Paused, a chosen time shows its slide; beyond the end it is the end.
    obs_source_media_set_time(source, 500);
    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, kMachineWait));
    EXPECT_EQ(obs_source_media_get_time(source), 500);
    obs_source_media_set_time(source, 99999);
    EXPECT_TRUE(waitUntil([&]() { return isBlue(reader.centre()); }, kMachineWait));
    EXPECT_EQ(obs_source_media_get_time(source), 2000);

    const int startsBefore = started.count();
    obs_source_media_restart(source);
    obs_source_media_play_pause(source, true);
    ASSERT_TRUE(
        waitUntil([&]() { return restarted.count() == 1 && paused.count() == 2; }, kMachineWait));
    EXPECT_EQ(obs_source_media_get_state(source), OBS_MEDIA_STATE_PAUSED);
    EXPECT_LT(obs_source_media_get_time(source), 1000);
    EXPECT_EQ(started.count(), startsBefore + 1);
    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, kMachineWait))
        << describe(reader.centre());

    obs_source_media_play_pause(source, false);
    ASSERT_TRUE(inState(source, OBS_MEDIA_STATE_PLAYING));
    EXPECT_TRUE(waitUntil([&]() { return isBlue(reader.centre()); }, kMachineWait));
}

// Stopped, the set shows nothing, like a stopped video; playing starts it
// again from the first slide.
TEST_F(SlideshowTest, StopShowsNothingUntilPlayedAgain)
{
    OBSSourceAutoRelease source = showRedThenBlue();
    SignalCounter stopped(source, "media_stopped");
    ASSERT_TRUE(waitUntil([&]() { return isBlue(reader.centre()); }, kMachineWait));

    obs_source_media_stop(source);
    ASSERT_TRUE(inState(source, OBS_MEDIA_STATE_STOPPED));
    EXPECT_TRUE(waitUntil([&]() { return isBlack(reader.centre()); }, kMachineWait))
        << describe(reader.centre());
    EXPECT_EQ(obs_source_media_get_time(source), 0);
    EXPECT_TRUE(waitUntil([&]() { return stopped.count() == 1; }, kMachineWait));

    obs_source_media_play_pause(source, false);
    ASSERT_TRUE(inState(source, OBS_MEDIA_STATE_PLAYING));
    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, kMachineWait))
        << describe(reader.centre());
}

// The largest picture FFmpeg still reads: its texture alone is 1 GB.
std::string hugePicture() { return cachedHalvesPicture(PictureFormat::Png, 16000, 16000); }

// Making a huge picture's texture takes long on the graphics thread; the
// window's thread asks for the source's size meanwhile and must not wait
// for it. The longest size query is judged against how long the texture
// took on this machine: from the set's start (sent once the picture is
// read, before its first drawing) until the picture is on the output.
TEST_F(SlideshowTest, SizeQueriesDoNotWaitForATextureBeingMade)
{
    OBSSourceAutoRelease source = show({}, "320x180");
    std::atomic<Clock::rep> startedAt{0};
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    const signal_callback_t started = [](void *param, calldata_t *) {
        static_cast<std::atomic<Clock::rep> *>(param)->store(
            Clock::now().time_since_epoch().count());
    };
    signal_handler_connect(handler, "media_started", started, &startedAt);
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    OBSDataArrayAutoRelease files = filesArray({hugePicture()});
    obs_data_set_array(settings, slideshow::files, files);
    obs_source_update(source, settings);

    std::atomic<bool> asking{true};
    std::atomic<long long> longestQueryUs{0};
    std::thread window([&]() {
        while (asking) {
            const auto start = Clock::now();
            obs_source_get_width(source);
            obs_source_get_height(source);
            const long long us =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            longestQueryUs = std::max<long long>(longestQueryUs, us);
        }
    });
    const bool shown = waitUntil([&]() { return isRed(reader.pixel(160, 45)); }, kMachineWait);
    const auto shownAt = Clock::now();
    asking = false;
    window.join();
    signal_handler_disconnect(handler, "media_started", started, &startedAt);

    ASSERT_TRUE(shown) << describe(reader.pixel(160, 45));
    EXPECT_TRUE(isBlue(reader.pixel(160, 135))) << describe(reader.pixel(160, 135));
    const long long textureMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    shownAt - Clock::time_point(Clock::duration(startedAt)))
                                    .count();
    EXPECT_LT(longestQueryUs / 1000 * 4, textureMs)
        << "a size query waited " << longestQueryUs / 1000 << " ms while the texture took "
        << textureMs << " ms";
}

// A source released while its picture is being decoded gives the picture
// up: its destruction (and so libobs's shut-down) waits a small part of the
// decoding, not the rest of it. The decoding is timed whole first, and the
// release comes once a quarter of its processor time has been spent again.
TEST_F(SlideshowTest, ReleasingWhileAPictureIsDecodedDoesNotWaitForIt)
{
    const std::string picture = hugePicture();
    const std::set<pid_t> before = loaderThreads();
    const auto created = Clock::now();
    OBSSourceAutoRelease whole = createSlideshow({picture}, "320x180");
    ASSERT_TRUE(inState(whole, OBS_MEDIA_STATE_PLAYING));
    const long long decodeMs = msSince(created);
    const double decodeCpu = threadCpuSeconds(newLoaderThread(before));
    whole = nullptr;

    ASSERT_TRUE(waitUntil([&]() { return loaderThreads() == before; }, kMachineWait));
    OBSSourceAutoRelease abandoned = createSlideshow({picture}, "320x180");
    const pid_t loader = newLoaderThread(before);
    ASSERT_NE(loader, 0);
    ASSERT_TRUE(
        waitUntil([&]() { return threadCpuSeconds(loader) >= decodeCpu / 4; }, kMachineWait));
    ASSERT_EQ(obs_source_media_get_state(abandoned), OBS_MEDIA_STATE_NONE)
        << "the picture was read before it could be abandoned";

    // The loader's thread ends as the source is destroyed.
    const auto released = Clock::now();
    abandoned = nullptr;
    ASSERT_TRUE(waitUntil([&]() { return loaderThreads().count(loader) == 0; }, kMachineWait));
    const long long waitMs = msSince(released);
    EXPECT_LT(waitMs * 4, decodeMs)
        << "the release waited " << waitMs << " ms; the whole decoding takes " << decodeMs << " ms";
    EXPECT_TRUE(log.contains(LOG_DEBUG, "[slideshow] reading '" + picture + "' given up"));
}

// A PNG longer than a million pixels, but of fewer pixels than the limit,
// is read like any other and scaled to what the graphics hold.
TEST_F(SlideshowTest, PngOfAMillionPixelsAcrossIsShownScaledDown)
{
    writeHalvesPicture(file("strip.png"), PictureFormat::Png, 1000001, 2);
    OBSSourceAutoRelease source = show({file("strip.png")}, "");
    EXPECT_TRUE(waitUntil([&]() { return obs_source_get_width(source) == 16384u; }, kMachineWait))
        << obs_source_get_width(source);
    EXPECT_EQ(obs_source_get_height(source), 1u);
    EXPECT_TRUE(log.contains("[slideshow] '" + file("strip.png") +
                             "' is 1000001x2, larger than the graphics can hold (16384); shown "
                             "scaled down to 16384x1"));
}

// An interlaced PNG is read whole at its own size: one small enough for
// the largest texture is shown, a larger one refused before it is read.
TEST_F(SlideshowTest, InterlacedPngsAreShownUpToWhatCanBeHeldWhole)
{
    writeHalvesPicture(file("small.png"), PictureFormat::InterlacedPng, 64, 64);
    OBSSourceAutoRelease small = show({file("small.png")}, "320x180");
    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.pixel(160, 45)); }, kMachineWait))
        << describe(reader.pixel(160, 45));
    EXPECT_TRUE(isBlue(reader.pixel(160, 135))) << describe(reader.pixel(160, 135));

    const std::string large = cachedHalvesPicture(PictureFormat::InterlacedPng, 16400, 16400);
    OBSSourceAutoRelease refused = show({large}, "320x180");
    EXPECT_TRUE(waitUntil([&]() { return log.contains("not a readable picture"); }, kMachineWait));
    EXPECT_TRUE(log.contains("[slideshow] an interlaced PNG of 16400x16400 is read whole"));
    EXPECT_TRUE(waitUntil([&]() { return isBlack(reader.centre()); }, kMachineWait))
        << describe(reader.centre());
}

struct HugePictureCase {
    const char *name;
    PictureFormat format;
    uint32_t cx, cy;
    const char *scaledTo; // nullptr: shown at its own size
    // Inside the 320x180 output: a point of the top (red) and of the
    // bottom (blue) half, and one beside or above the fitted picture.
    uint32_t x, topY, bottomY, outsideX, outsideY;
};

void PrintTo(const HugePictureCase &c, std::ostream *out) { *out << c.name; }

class SlideshowHugePictureTest : public SlideshowTest,
                                 public ::testing::WithParamInterface<HugePictureCase>
{
};

// Pictures FFmpeg refuses for their size are read all the same, scaled to
// what the graphics hold with the aspect kept, and shown the right way up.
TEST_P(SlideshowHugePictureTest, IsShownScaledToWhatTheGraphicsHold)
{
    const HugePictureCase &c = GetParam();
    const std::string path = cachedHalvesPicture(c.format, c.cx, c.cy);
    OBSSourceAutoRelease source = show({path}, "320x180");

    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.pixel(c.x, c.topY)); }, kMachineWait))
        << describe(reader.pixel(c.x, c.topY));
    EXPECT_TRUE(isBlue(reader.pixel(c.x, c.bottomY))) << describe(reader.pixel(c.x, c.bottomY));
    EXPECT_TRUE(isBlack(reader.pixel(c.outsideX, c.outsideY)))
        << describe(reader.pixel(c.outsideX, c.outsideY));
    const std::string scaled = "[slideshow] '" + path + "' is " + std::to_string(c.cx) + "x" +
                               std::to_string(c.cy) +
                               ", larger than the graphics can hold (16384); shown scaled "
                               "down to ";
    if (c.scaledTo)
        EXPECT_TRUE(log.contains(scaled + c.scaledTo));
    else
        EXPECT_FALSE(log.contains("[slideshow] '" + path + "'"));
}

// Square pictures fit 180x180 in the middle of the output; the wide one
// (scaled while decoded, then to size) fits 320x32.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SlideshowHugePictureTest,
    ::testing::Values(HugePictureCase{"Png16384", PictureFormat::Png, 16384, 16384, nullptr, 160,
                                      45, 135, 30, 90},
                      HugePictureCase{"Png17000", PictureFormat::Png, 17000, 17000, "16384x16384",
                                      160, 45, 135, 30, 90},
                      HugePictureCase{"Jpeg17000", PictureFormat::Jpeg, 17000, 17000, "16384x16384",
                                      160, 45, 135, 30, 90},
                      HugePictureCase{"Jpeg40000x4000", PictureFormat::Jpeg, 40000, 4000,
                                      "16384x1638", 160, 80, 100, 160, 40}),
    [](const auto &info) { return std::string(info.param.name); });
