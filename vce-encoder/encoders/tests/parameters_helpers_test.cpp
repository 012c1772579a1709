// The parameter layer's plain rules: automatic profile levels, the VBV size
// for a strictness and the forced picture types with frame skipping.

#include "encoders/picturetypedecision.h"
#include "encoders/profilelevels.h"
#include "encoders/vbvstrictness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Plugin::AMD;

TEST(ProfileLevels, AutomaticLevelIsTheLowestWhoseLimitsHoldSizeAndRate)
{
    const struct {
        Codec codec;
        Size size;
        Rate rate;
        ProfileLevel expected;
    } cases[] = {
        // 2,073,600 samples, 124,416,000 per second: 4.1's rate is too low.
        {Codec::AVC, {1920, 1080}, {60, 1}, ProfileLevel::L42},
        {Codec::AVC, {1920, 1080}, {30, 1}, ProfileLevel::L41},
        // Exactly level 1.0's limits (99 and 1485 macroblocks).
        {Codec::AVC, {176, 144}, {15, 1}, ProfileLevel::L10},
        {Codec::AVC, {176, 144}, {16, 1}, ProfileLevel::L11},
        // The rate is rounded up: 1280x720 at 30000/1001 needs 27,620,000.4 samples/s.
        {Codec::AVC, {1280, 720}, {30000, 1001}, ProfileLevel::L31},
        {Codec::HEVC, {1920, 1080}, {60, 1}, ProfileLevel::L41},
        {Codec::HEVC, {3840, 2160}, {60, 1}, ProfileLevel::L51},
        {Codec::HEVC, {192, 192}, {15, 1}, ProfileLevel::L10},
        // Nothing fits: the highest level rather than the end marker.
        {Codec::AVC, {8192, 4320}, {120, 1}, ProfileLevel::L52},
        {Codec::HEVC, {16384, 16384}, {240, 1}, ProfileLevel::L62},
        // No rate: the size alone decides.
        {Codec::AVC, {640, 360}, {0, 0}, ProfileLevel::L22},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutomaticProfileLevel(c.codec, c.size, c.rate), c.expected)
            << c.size.first << "x" << c.size.second << " at " << c.rate.first << "/"
            << c.rate.second;
}

TEST(ProfileLevels, AWantedLevelIsRaisedToTheNextListedOneOrKept)
{
    const std::vector<ProfileLevel> listed{ProfileLevel::L30, ProfileLevel::L31,
                                           ProfileLevel::L41, ProfileLevel::L51};
    const struct {
        ProfileLevel wanted;
        ProfileLevel expected;
    } cases[] = {
        {ProfileLevel::L31, ProfileLevel::L31}, {ProfileLevel::L40, ProfileLevel::L41},
        {ProfileLevel::L10, ProfileLevel::L30}, {ProfileLevel::L52, ProfileLevel::L52},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListedProfileLevel(c.wanted, listed), c.expected) << int(c.wanted);
    EXPECT_EQ(ListedProfileLevel(ProfileLevel::L42, {}), ProfileLevel::L42);
}

// 4 Mbit/s at 30 fps with a hardware range of 1 kbit to 100 Mbit: one
// frame is 133,333 bits, one second 4,000,000.
TEST(VBVStrictness, StrictnessMovesFromTheLargestBufferOverOneSecondToOneFrame)
{
    VBVInputs in;
    in.minimum = 1000;
    in.maximum = 100000000;
    in.method = RateControlMethod::ConstantBitrate;
    in.targetBitrate = 4000000;
    in.peakBitrate = 6000000;
    in.frameSeconds = 1.0 / 30;
    const struct {
        double strictness;
        uint64_t expected;
    } cases[] = {
        {0, 100000000}, {0.25, 52000000},  {0.5, 4000000},   {0.75, 2066667},
        {1, 133333},    {-3, 100000000},   {7, 133333},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VBVBufferSizeForStrictness(in, c.strictness), c.expected) << c.strictness;
}

TEST(VBVStrictness, TheBitrateTakenDependsOnUsageAndMethod)
{
    const struct {
        const char *name;
        Usage usage;
        RateControlMethod method;
        uint64_t target, peak;
        uint64_t atOneSecond, atOneFrame;
    } cases[] = {
        // Half the largest buffer, whatever the bitrates.
        {"constant QP", Usage::Transcoding, RateControlMethod::ConstantQP, 4000000, 6000000,
         50000000, 1666667},
        {"peak VBR", Usage::Transcoding, RateControlMethod::PeakConstrainedVariableBitrate,
         4000000, 6000000, 6000000, 200000},
        {"latency VBR", Usage::Transcoding,
         RateControlMethod::LatencyConstrainedVariableBitrate, 6000000, 3000000, 6000000, 200000},
        // The target limited to the hardware's range.
        {"CBR above the range", Usage::Transcoding, RateControlMethod::ConstantBitrate,
         300000000, 0, 100000000, 3333333},
        {"ultra low latency", Usage::UltraLowLatency,
         RateControlMethod::PeakConstrainedVariableBitrate, 4000000, 9000000, 4000000, 133333},
        // One frame's worth below the minimum is raised to it.
        {"tiny bitrate", Usage::Transcoding, RateControlMethod::ConstantBitrate, 20000, 0, 20000,
         1000},
    };
    for (const auto &c : cases) {
        VBVInputs in;
        in.minimum = 1000;
        in.maximum = 100000000;
        in.usage = c.usage;
        in.method = c.method;
        in.targetBitrate = c.target;
        in.peakBitrate = c.peak;
        in.frameSeconds = 1.0 / 30;
        EXPECT_EQ(VBVBufferSizeForStrictness(in, 0.5), c.atOneSecond) << c.name;
        EXPECT_EQ(VBVBufferSizeForStrictness(in, 1), c.atOneFrame) << c.name;
    }
}

namespace {

// One letter per frame: A automatic, S skip, R IDR, I, P, B.
std::string Decisions(PictureTypePeriods periods, uint64_t frames)
{
    const char letters[] = {'A', 'S', 'R', 'I', 'P', 'B'};
    PictureTypeDecision decision;
    std::string out;
    for (uint64_t n = 0; n < frames; ++n)
        out += letters[int(decision.Decide(n, periods))];
    return out;
}

PictureTypePeriods Periods(uint64_t idr, uint64_t i, uint64_t p, uint64_t b, uint64_t skip,
                           bool keepsNth)
{
    PictureTypePeriods periods;
    periods.idr = idr;
    periods.i = i;
    periods.p = p;
    periods.b = b;
    periods.skip = skip;
    periods.skipKeepsNth = keepsNth;
    return periods;
}

} // namespace

TEST(PictureTypeDecision, PeriodsAndSkippingGiveTheseTypes)
{
    const struct {
        const char *name;
        PictureTypePeriods periods;
        uint64_t frames;
        const char *expected;
    } cases[] = {
        {"only the first keyframe due", Periods(30, 0, 0, 0, 0, false), 4, "RAAA"},
        {"I over P over B", Periods(0, 6, 3, 2, 0, false), 7, "IABPBAI"},
        {"IDR at its period, I at its own", Periods(4, 2, 0, 0, 0, false), 9, "RAIARAIAR"},
        // Every even frame is skipped; its I goes to the next frame.
        {"skip every 2nd, I deferred", Periods(0, 4, 0, 0, 2, false), 9, "SISASISAS"},
        {"keep every 2nd", Periods(0, 3, 0, 0, 2, true), 8, "ISASISIS"},
        // Keep every 3rd: frames 1, 2, 4, 5 ... are skipped. The IDR due on
        // frame 4 waits for frame 6, the one due on frame 8 for frame 9.
        {"deferred IDR survives automatic frames", Periods(4, 4, 0, 0, 3, true), 13,
         "RSSASSRSSRSSR"},
        {"deferred IDR not weakened by a later P", Periods(0, 0, 1, 0, 3, true), 7, "PSSPSSP"},
        {"the stronger of deferred and due type wins", Periods(5, 5, 2, 0, 3, true), 11,
         "RSSPSSRSSPS"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Decisions(c.periods, c.frames), c.expected) << c.name;
}

// Skipping every 3rd frame with keep-every-Nth: the IDR due on skipped
// frame 4 must not vanish when frame 5 is automatic.
TEST(PictureTypeDecision, ADeferredIDRIsSentOnTheNextKeptFrame)
{
    PictureTypeDecision decision;
    const PictureTypePeriods periods = Periods(4, 4, 0, 0, 3, true);
    for (uint64_t n = 0; n < 4; ++n)
        decision.Decide(n, periods);
    EXPECT_EQ(decision.Deferred(), PictureType::Automatic);
    EXPECT_EQ(decision.Decide(4, periods), PictureType::Skip);
    EXPECT_EQ(decision.Deferred(), PictureType::IDR);
    EXPECT_EQ(decision.Decide(5, periods), PictureType::Skip);
    EXPECT_EQ(decision.Deferred(), PictureType::IDR);
    EXPECT_EQ(decision.Decide(6, periods), PictureType::IDR);
    EXPECT_EQ(decision.Deferred(), PictureType::Automatic);
}

// The IDR period can change while encoding (the keyframe interval is not
// fixed then): the next keyframe is due at the new period's first multiple
// after the last keyframe, not at the one the old period had planned.
TEST(PictureTypeDecision, ANewIDRPeriodCountsFromTheLastKeyframe)
{
    const struct {
        const char *name;
        uint64_t before, after, changeAt;
        std::vector<uint64_t> keyframes;
    } cases[] = {
        {"shorter", 600, 60, 2, {0, 60, 120, 180}},
        {"longer", 60, 600, 70, {0, 60}},
        {"shorter after a keyframe", 90, 30, 95, {0, 90, 120, 150, 180}},
        {"from none", 0, 30, 10, {10, 30, 60, 90, 120, 150, 180}},
    };
    for (const auto &c : cases) {
        PictureTypeDecision decision;
        std::vector<uint64_t> keyframes;
        for (uint64_t n = 0; n < 200; ++n) {
            PictureTypePeriods periods;
            periods.idr = n < c.changeAt ? c.before : c.after;
            if (decision.Decide(n, periods) == PictureType::IDR)
                keyframes.push_back(n);
        }
        EXPECT_EQ(keyframes, c.keyframes) << c.name;
    }
}
