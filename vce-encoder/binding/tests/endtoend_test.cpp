// The encoders from end to end: a clip played by our media source is
// encoded by libobs through "amd_amf_h264" / "amd_amf_h265" on a fixture
// machine and written to a file by the tests' output; FFmpeg's tools then
// judge the file.

#include "testsupport/deadline.h"
#include "testsupport/drmfixturetree.h"
#include "testsupport/encodedfileoutput.h"
#include "testsupport/logcapture.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"
#include "testsupport/videoprobe.h"

#include "testsupport/childprocess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Canvas and encoded picture size.
constexpr uint32_t Width = 320, Height = 180;
// How much each case encodes: four seconds of frames.
constexpr int EncodeSeconds = 4;

struct EncodeCase {
    const char *name;
    const char *encoderId;
    uint32_t fpsNum, fpsDen;
    int rateControl;           // "RateControlMethod": 0 constant QP, 3 constant bitrate
    int bitrateKbit;           // "bitrate" for the bitrate modes
    int bFramePattern;         // H.264 only
    bool multiThreading;       // worker threads
    double keyframeSeconds;    // "Interval.Keyframe"
    const char *codec, *profile; // what ffprobe reports
    const char *keepAs;        // copied to the test output folder when set
};

std::ostream &operator<<(std::ostream &out, const EncodeCase &c)
{
    return out << c.name;
}

const EncodeCase Cases[] = {
    {"H264ConstantBitrateAt30", "amd_amf_h264", 30, 1, 3, 1000, 0, false, 1.0, "h264", "High",
     "vce-encoder-h264-cbr30.mp4"},
    {"H264BFramesAt2997", "amd_amf_h264", 30000, 1001, 3, 1000, 2, false, 1.0, "h264", "High",
     nullptr},
    {"H264ConstantQPWithWorkers", "amd_amf_h264", 30, 1, 0, 0, 0, true, 1.0, "h264", "High",
     nullptr},
    {"H265ConstantBitrateAt30", "amd_amf_h265", 30, 1, 3, 1000, 0, false, 1.0, "hevc", "Main",
     "vce-encoder-h265-cbr30.mp4"},
    {"H265At2997", "amd_amf_h265", 30000, 1001, 3, 1000, 0, false, 1.0, "hevc", "Main",
     nullptr},
    {"H265ConstantQPWithWorkers", "amd_amf_h265", 30, 1, 0, 0, 0, true, 1.0, "hevc", "Main",
     nullptr},
};

bool resetVideoRate(uint32_t fpsNum, uint32_t fpsDen)
{
    obs_video_info ovi{};
    if (!obs_get_video_info(&ovi))
        return false;
    ovi.fps_num = fpsNum;
    ovi.fps_den = fpsDen;
    return obs_reset_video(&ovi) == OBS_VIDEO_SUCCESS;
}

bool encoderRegistered(const char *id)
{
    const char *type = nullptr;
    for (size_t i = 0; obs_enum_encoder_types(i, &type); ++i)
        if (std::string(type) == id)
            return true;
    return false;
}

void printLog(const LogCapture &log)
{
    for (const LogCapture::Line &line : log.lines())
        if (line.text.find("[AMF]") != std::string::npos || line.level <= LOG_WARNING)
            std::cerr << "log " << line.level << ": " << line.text << "\n";
}

class EncodeEndToEnd : public ::testing::TestWithParam<EncodeCase> {
protected:
    void SetUp() override
    {
        machine.addStandardCards();
        machine.exportAsSysfsRoot();
        ASSERT_TRUE(dir.isValid());
        clip = dir.filePath("motion.mp4").toStdString();
        // Moving pictures, so that the encoder has something to spend bits on.
        makeMedia({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=3", "-c:v",
                   "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
                  clip);
    }

    DrmFixtureTree machine;
    QTemporaryDir dir;
    std::string clip;
};

TEST_P(EncodeEndToEnd, TheFileHoldsTheConfiguredStreamAndDecodesCleanly)
{
    const EncodeCase &c = GetParam();
    ObsTestEngine engine(Width, Height);
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(resetVideoRate(c.fpsNum, c.fpsDen));
    LogCapture log;
    ASSERT_TRUE(engine.loadModule("media-sources"));
    ASSERT_TRUE(engine.loadModule("vce-encoder"));

    ASSERT_TRUE(encoderRegistered(c.encoderId)) << c.encoderId << " is not registered";

    OBSDataAutoRelease sourceSettings = obs_data_create();
    obs_data_set_bool(sourceSettings, "is_local_file", true);
    obs_data_set_string(sourceSettings, "local_file", clip.c_str());
    obs_data_set_bool(sourceSettings, "looping", true);
    OBSSourceAutoRelease media =
        obs_source_create("ffmpeg_source", "clip", sourceSettings, nullptr);
    ASSERT_TRUE(media);
    obs_set_output_source(0, media);
    ASSERT_TRUE(waitUntil([&] { return obs_source_get_width(media) == Width; }, kMachineWait));

    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, "RateControlMethod", c.rateControl);
    obs_data_set_int(settings, "bitrate", c.bitrateKbit);
    obs_data_set_int(settings, "QP.IFrame", 24);
    obs_data_set_int(settings, "QP.PFrame", 26);
    obs_data_set_int(settings, "QP.BFrame", 28);
    obs_data_set_int(settings, "BFrame.Pattern", c.bFramePattern);
    obs_data_set_int(settings, "MultiThreading", c.multiThreading ? 1 : 0);
    obs_data_set_double(settings, "Interval.Keyframe", c.keyframeSeconds);
    OBSEncoderAutoRelease encoder =
        obs_video_encoder_create(c.encoderId, "encoder", settings, nullptr);
    ASSERT_TRUE(encoder);
    obs_encoder_set_video(encoder, obs_get_video());

    const std::string file = dir.filePath("encoded.mp4").toStdString();
    const double fps = double(c.fpsNum) / c.fpsDen;
    const int wanted = int(EncodeSeconds * fps);
    int written = 0;
    {
        // A busy machine makes libobs skip frames and the encoder late; the
        // case waits for its packets, however long they take.
        EncodedFileOutput output(file, encoder);
        ASSERT_TRUE(output.start()) << output.lastError();
        EXPECT_TRUE(waitUntil([&] { return output.packets() >= wanted || output.encoderFailed(); },
                              120s))
            << output.packets() << " of " << wanted << " packets";
        ASSERT_TRUE(output.stop()) << output.lastError();
        EXPECT_FALSE(output.encoderFailed());
        EXPECT_EQ(obs_output_get_frames_dropped(output.output()), 0);
        written = output.packets();
    }

    const ProbedVideo video = probeVideo(file);
    EXPECT_EQ(video.codec, c.codec);
    EXPECT_EQ(video.profile, c.profile);
    EXPECT_EQ(video.width, int(Width));
    EXPECT_EQ(video.height, int(Height));
    EXPECT_GE(int(video.packets.size()), wanted);
    EXPECT_EQ(int(video.packets.size()), written) << "packets lost on the way to the file";

    // Decoding order: dts strictly increasing, no picture shown before it is
    // decoded; with B-frames the pictures come reordered.
    bool reordered = false;
    for (size_t i = 0; i < video.packets.size(); ++i) {
        const ProbedPacket &p = video.packets[i];
        EXPECT_GE(p.pts, p.dts) << "packet " << i;
        if (i > 0) {
            EXPECT_GT(p.dts, video.packets[i - 1].dts) << "packet " << i;
            reordered |= p.pts < video.packets[i - 1].pts;
        }
    }
    EXPECT_EQ(reordered, c.bFramePattern > 0);

    // Keyframes exactly on the configured interval, counted in the frames
    // the encoder was given (the pictures in showing order): frames libobs
    // skipped on a busy machine never reached it.
    const int interval = int(std::ceil(c.keyframeSeconds * fps));
    std::vector<ProbedPacket> shown = video.packets;
    std::sort(shown.begin(), shown.end(),
              [](const ProbedPacket &a, const ProbedPacket &b) { return a.pts < b.pts; });
    std::set<int> keyframes, expected;
    for (size_t frame = 0; frame < shown.size(); ++frame) {
        if (shown[frame].keyframe)
            keyframes.insert(int(frame));
        if (frame % size_t(interval) == 0)
            expected.insert(int(frame));
    }
    EXPECT_EQ(keyframes, expected);

    if (c.rateControl == 3) {
        const double bitrate = video.bitrate(fps);
        EXPECT_NEAR(bitrate, c.bitrateKbit * 1000.0, c.bitrateKbit * 1000.0 * 0.3);
    }
    EXPECT_EQ(videoDecodeErrors(file), "");

    if (c.keepAs) {
        const std::filesystem::path kept =
            std::filesystem::path(CORVANE_TEST_OUTPUT_DIR) / c.keepAs;
        std::filesystem::create_directories(kept.parent_path());
        std::filesystem::copy_file(file, kept,
                                   std::filesystem::copy_options::overwrite_existing);
        // One picture of it, to look at.
        std::filesystem::path picture = kept;
        picture.replace_extension(".png");
        makeMedia({"-i", kept.string(), "-ss", "1", "-frames:v", "1"}, picture.string());
        std::filesystem::remove(picture.string() + ".ffmpeg.log");
    }
    if (HasFailure())
        printLog(log);
    obs_set_output_source(0, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeEndToEnd, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<EncodeCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// libobs with every module of the run tree, found the way the program
// finds them, on a machine whose first card encodes both codecs: both
// encoders are offered under their names.
TEST(ProgramModules, OfferBothEncodersOnAMachineWithACapableCard)
{
    DrmFixtureTree machine;
    machine.addStandardCards();
    machine.exportAsSysfsRoot();
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    LogCapture log;
    obs_add_module_path(CORVANE_RUN_DIR "/obs-plugins/64bit",
                        CORVANE_RUN_DIR "/data/obs-plugins/%module%");
    obs_load_all_modules();
    obs_post_load_modules();

    const struct {
        const char *id, *name, *codec;
    } expected[] = {
        {"amd_amf_h264", "H264/AVC Encoder (AMD Advanced Media Framework)", "h264"},
        {"amd_amf_h265", "H265/HEVC Encoder (AMD Advanced Media Framework)", "hevc"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_TRUE(encoderRegistered(e.id));
        EXPECT_STREQ(obs_encoder_get_display_name(e.id), e.name);
        EXPECT_STREQ(obs_get_encoder_codec(e.id), e.codec);
    }
    if (HasFailure())
        printLog(log);
}

} // namespace
