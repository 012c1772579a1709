// The capture-quality rules of a transparent projector, on a clock the test
// moves by hand.

#include "monitoroverlay.h"
#include "projectorquality.h"
#include "screenshotobj.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// now is declared before quality, so it already holds 1000 when the constructor reads the clock
// for lastCheck; tests move time by changing now.
class QualityRun {
public:
    QualityRun(int canvasWidth, int viewWidth = 1920)
        : quality(canvasWidth, viewWidth, [this] { return now; })
    {
    }

    // One 10 s period in which fps frames a second were painted, then the
    // check.
    float period(int fps)
    {
        // fps × 10 frames over 10000 ms gives exactly fps at the check: 12 gives 120 frames, and
        // 120 × 1000 / 10000 = 12.
        for (int i = 0; i < fps * 10; ++i)
            quality.framePainted();
        now += ProjectorQuality::checkIntervalMs;
        quality.check();
        return quality.scale();
    }

    qint64 now = 1000;
    ProjectorQuality quality;
};

std::vector<float> scalesOver(QualityRun &run, int fps, int periods)
{
    std::vector<float> scales;
    for (int i = 0; i < periods; ++i)
        scales.push_back(run.period(fps));
    return scales;
}

void expectScales(const std::vector<float> &seen, const std::vector<float> &expected)
{
    // Asserting the sizes first keeps the loop from indexing past the shorter list; each mismatch
    // reports its 1-based check.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-4) << "check " << i + 1;
}

} // namespace

TEST(ProjectorQualityTest, SlowPaintingStepsDownToTheCaptureWidthOf1280AndStays)
{
    QualityRun run(3840);
    // Ten steps of 0.9 reach 0.3487. The eleventh would capture 1205 pixels, so it snaps to 1/3,
    // and the flag then holds it.
    const float bound = 1280.0f / 3840.0f;
    expectScales(scalesOver(run, 12, 13),
                 {0.9f, 0.81f, 0.729f, 0.6561f, 0.59049f, 0.531441f, 0.4782969f, 0.43046721f,
                  0.387420489f, 0.3486784401f, bound, bound, bound});
    EXPECT_TRUE(run.quality.atMinimum());
    EXPECT_NEAR(run.quality.lastFps(), 12.0f, 1e-3);
}

TEST(ProjectorQualityTest, SmoothPaintingClimbsBackToFullScale)
{
    QualityRun run(3840);
    // After six slow periods the scale is 0.9^6; each fast period divides by 0.9 until min caps it
    // at 1.0, after which scale ≥ 0.999 stops the climb.
    scalesOver(run, 12, 6); // 0.531441
    expectScales(scalesOver(run, 30, 8), {0.59049f, 0.6561f, 0.729f, 0.81f, 0.9f, 1.0f, 1.0f, 1.0f});
    EXPECT_FALSE(run.quality.atMinimum());
}

// Between 20 and 28 frames a second the scale holds.
TEST(ProjectorQualityTest, ModerateRatesKeepTheScale)
{
    QualityRun run(3840);
    // 10 fps steps once to 0.9. Then 20, 24 and 27 are neither below 20 nor at 28, so neither
    // branch moves the scale.
    run.period(10);
    for (int fps : {20, 24, 27})
        EXPECT_NEAR(run.period(fps), 0.9f, 1e-4) << fps << " fps";
}

// Having climbed off the bound, a new slow spell steps down again.
TEST(ProjectorQualityTest, LeavingTheBoundLetsTheScaleStepDownAgain)
{
    QualityRun run(3840);
    // The bound is reached at the eleventh period. Two fast periods then raise it to about 0.370
    // and 0.412 and clear the flag.
    scalesOver(run, 5, 12);
    ASSERT_TRUE(run.quality.atMinimum());
    run.period(30);
    run.period(30);
    EXPECT_FALSE(run.quality.atMinimum());
    const float raised = run.quality.scale();
    // 0.412 × 0.9 ≈ 0.370 still captures about 1422 pixels, so this is a plain step down.
    EXPECT_LT(run.period(5), raised);
}

// A canvas no wider than 1280 is captured whole, whatever the rate; a
// canvas without width computes nothing.
TEST(ProjectorQualityTest, NarrowAndEmptyCanvasesStayAtFullScale)
{
    struct Case {
        int canvasWidth;
        bool atMinimumAfterSlowSpell;
    };
    // For 1280 and 1024, the first slow step falls below 1280 pixels, so the scale snaps to
    // lowerBound, which min caps at 1.0, and the flag is set. Width 0 returns before any step, so
    // it is never set.
    for (const Case &c : {Case{1280, true}, Case{1024, true}, Case{0, false}}) {
        SCOPED_TRACE(c.canvasWidth);
        QualityRun run(c.canvasWidth);
        expectScales(scalesOver(run, 5, 3), {1.0f, 1.0f, 1.0f});
        EXPECT_EQ(run.quality.atMinimum(), c.atMinimumAfterSlowSpell);
        expectScales(scalesOver(run, 30, 2), {1.0f, 1.0f});
    }
}

// A check at the same moment as the one before measures nothing and keeps
// the frames counted so far; so does the overlay's rate.
TEST(ProjectorQualityTest, NoTimePassedMeasuresNothing)
{
    QualityRun run(3840);
    run.period(10);
    for (int i = 0; i < 7; ++i)
        run.quality.framePainted();
    // No time has passed since the last check, so elapsed is 0 and the rate is 0; check returns
    // before clearing the count.
    EXPECT_EQ(run.quality.currentFps(), 0.0f);
    run.quality.check();
    EXPECT_EQ(run.quality.paintedFrames(), 7);
    EXPECT_NEAR(run.quality.scale(), 0.9f, 1e-6);
    run.now += 500;
    // 7 frames in 500 ms: 7 × 1000 / 500 = 14.
    EXPECT_NEAR(run.quality.currentFps(), 14.0f, 1e-3);
}

TEST(ProjectorQualityTest, WidthChangesOfTenPercentReturnToFullScaleAfterFiveSeconds)
{
    struct Case {
        int from, to;
        qint64 waitedMs; // between the resize and the next check
        float scaleAfter;
    };
    // The slow 10 s periods before bring the scale to 0.81; the check after
    // the resize measures 22 fps, which holds the scale.
    for (const Case &c : {Case{1000, 1200, 5000, 1.0f}, Case{1000, 1200, 4999, 0.81f},
                          Case{1000, 800, 6000, 1.0f}, Case{1000, 1050, 9000, 0.81f},
                          Case{1000, 1111, 5000, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " after " +
                     std::to_string(c.waitedMs) + " ms");
        QualityRun run(3840, c.from);
        scalesOver(run, 10, 2);
        // The resize happens waitedMs before the next check, which comes a full interval after the
        // last one.
        run.now += ProjectorQuality::checkIntervalMs - c.waitedMs;
        run.quality.viewResized(c.to);
        // 220 frames in 10000 ms is 22 fps, between 20 and 28, so only the resize can change the
        // scale. Cases: 1050 is not armed, and at 4999 ms the resize is still pending.
        for (int i = 0; i < 220; ++i)
            run.quality.framePainted();
        run.now += c.waitedMs;
        run.quality.check();
        EXPECT_NEAR(run.quality.scale(), c.scaleAfter, 1e-4);
    }
}

TEST(ProjectorQualityTest, ResetReturnsToFullScaleAndCountsAfresh)
{
    QualityRun run(3840);
    scalesOver(run, 5, 12);
    run.quality.framePainted();
    run.quality.reset();
    EXPECT_EQ(run.quality.scale(), 1.0f);
    EXPECT_FALSE(run.quality.atMinimum());
    EXPECT_EQ(run.quality.paintedFrames(), 0);
    EXPECT_EQ(run.quality.lastScaleChange(), 0);
    // reset restarted the count at the current clock, so this 10 s period at 12 fps steps from 1.0
    // to 0.9.
    EXPECT_NEAR(run.period(12), 0.9f, 1e-4);
}

TEST(ProjectorQualityTest, DarkeningFollowsBrightnessWithinZeroToHundred)
{
    const std::vector<std::pair<int, int>> cases = {
        {-20, 255}, {0, 255}, {50, 127}, {60, 102}, {99, 2}, {100, 0}, {150, 0}, {200, 0}};
    for (const auto &[brightness, alpha] : cases)
        EXPECT_EQ(darkeningAlpha(brightness), alpha) << brightness;
}

TEST(ProjectorQualityTest, CaptureSizeFollowsTheScaleDownTo16Pixels)
{
    struct Case {
        QSize canvas;
        float scale;
        QSize size;
    };
    // 1001 × 0.9 truncates to 900, and 11 × 0.9 = 9.9 is expected to rise to 16, as is each side
    // of an empty canvas.
    for (const Case &c : {Case{{1920, 1080}, 1.0f, {1920, 1080}},
                          Case{{1920, 1080}, 0.5f, {960, 540}},
                          Case{{3840, 2160}, 1.0f / 3.0f, {1280, 720}},
                          Case{{1001, 11}, 0.9f, {900, 16}}, Case{{0, 0}, 1.0f, {16, 16}}})
        EXPECT_EQ(ScreenshotObj::captureSizeFor(c.canvas, c.scale), c.size)
            << c.canvas.width() << "x" << c.canvas.height() << " at " << c.scale;
}

TEST(ProjectorQualityTest, OverlayGrowsWithTheWindowWithinBounds)
{
    struct Case {
        int width, height;
        double k;
    };
    // The expected factors run from 0.5 for small windows to 4.0 for very large ones, with
    // 1920×1080 at 1.0.
    for (const Case &c : {Case{1920, 1080, 1.0}, Case{3840, 2160, 2.0}, Case{640, 360, 0.5},
                          Case{100, 100, 0.5}, Case{16000, 9000, 4.0}})
        EXPECT_NEAR(overlaylayout::scaleFor(c.width, c.height), c.k, 1e-9)
            << c.width << "x" << c.height;
}
