#include "mediasourcestest.h"

#include "testsupport/childprocess.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/textfiles.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class SlideshowTest : public MediaSourcesTest {
protected:
    OBSSourceAutoRelease show(const std::vector<std::string> &paths,
                              const char *customSize, int slideTime = -1)
    {
        OBSDataAutoRelease settings = obs_data_create();
        OBSDataArrayAutoRelease files = obs_data_array_create();
        for (const std::string &path : paths) {
            OBSDataAutoRelease item = obs_data_create();
            obs_data_set_string(item, "value", path.c_str());
            obs_data_array_push_back(files, item);
        }
        obs_data_set_array(settings, "files", files);
        obs_data_set_string(settings, "use_custom_size", customSize);
        if (slideTime > 0)
            obs_data_set_int(settings, "slide_time", slideTime);
        OBSSourceAutoRelease source =
            obs_source_create("slideshow", "pictures", settings, nullptr);
        obs_set_output_source(0, source);
        return source;
    }

};

} // namespace

TEST_F(SlideshowTest, TwoPicturesSwitchAfterTheSlideTime)
{
    makeColourPicture(file("red.png"), "red");
    makeColourPicture(file("blue.jpg"), "blue");
    OBSSourceAutoRelease source =
        show({file("red.png"), file("blue.jpg")}, "320x180", 400);

    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, 5s));
    EXPECT_TRUE(waitUntil([&]() { return isBlue(reader.centre()); }, 5s));
    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, 5s));
}

TEST_F(SlideshowTest, SlideTimeDefaultIsInTheSettings)
{
    makeColourPicture(file("red.png"), "red");
    OBSSourceAutoRelease source = show({file("red.png")}, "");
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    EXPECT_EQ(obs_data_get_int(settings, "slide_time"), 8000);
    // Without a custom size the source has the picture's size (once read).
    EXPECT_TRUE(waitUntil([&]() { return obs_source_get_width(source) == 320u; }, 5s));
}

TEST_F(SlideshowTest, CustomSizeFitsThePictureCentred)
{
    makeColourPicture(file("wide.png"), "red", "160x40");
    OBSSourceAutoRelease source = show({file("wide.png")}, "320x180");
    EXPECT_EQ(obs_source_get_width(source), 320u);
    EXPECT_EQ(obs_source_get_height(source), 180u);

    // 160x40 fitted into 320x180 is 320x80, from y = 50 to 130.
    ASSERT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, 5s));
    EXPECT_TRUE(isBlack(reader.pixel(160, 20))) << describe(reader.pixel(160, 20));
    EXPECT_TRUE(isRed(reader.pixel(10, 60))) << describe(reader.pixel(10, 60));
    EXPECT_TRUE(isBlack(reader.pixel(160, 160))) << describe(reader.pixel(160, 160));
}

TEST_F(SlideshowTest, FileThatIsNotAPictureShowsNothing)
{
    writeTextFile(file("notes.png"), "not a picture");
    OBSSourceAutoRelease source = show({file("notes.png")}, "320x180");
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
    ASSERT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, 10s));
    const auto readyMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - created);
    EXPECT_LT(createMs.count() * 2, readyMs.count())
        << "creating the source waited for the picture (" << createMs.count() << " of "
        << readyMs.count() << " ms)";

    OBSDataAutoRelease settings = obs_source_get_settings(source);
    OBSDataArrayAutoRelease files = obs_data_array_create();
    OBSDataAutoRelease item = obs_data_create();
    obs_data_set_string(item, "value", file("large-blue.png").c_str());
    obs_data_array_push_back(files, item);
    obs_data_set_array(settings, "files", files);
    const auto updated = std::chrono::steady_clock::now();
    obs_source_update(source, settings);
    const auto updateMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - updated);
    ASSERT_TRUE(waitUntil([&]() { return isBlue(reader.centre()); }, 10s));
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
    EXPECT_TRUE(waitUntil([&]() { return isRed(reader.centre()); }, 5s))
        << describe(reader.centre());
    EXPECT_TRUE(isBlack(reader.pixel(160, 40))) << describe(reader.pixel(160, 40));
    EXPECT_TRUE(log.contains("[slideshow] '" + file("banner.png") +
                             "' is 20000x1200, larger than the graphics can hold"));
}
