// The rules of a material row: the play clock's ticks and the row's looks.

#include "fileitemrules.h"

#include <cmath>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Clock {
    double elapsed = 0;
    double reading = 0;
    int retries = 0;
    bool endAnnounced = false;
};

// Runs ticks the way a row does, one reading (elapsed, duration) each.
std::vector<TickOutcome> run(const std::vector<std::pair<double, double>> &readings,
                             bool slideshow = false)
{
    Clock clock;
    std::vector<TickOutcome> outcomes;
    for (const auto &[elapsed, duration] : readings) {
        TickInput in;
        in.previousElapsedMs = clock.elapsed;
        in.previousReadingMs = clock.reading;
        in.elapsedMs = slideshow ? clock.elapsed + 1000 : elapsed;
        in.durationMs = duration;
        in.slideshow = slideshow;
        in.retryCount = clock.retries;
        in.endAnnounced = clock.endAnnounced;
        in.endPassLeftMs = 1; // ticks come within the pass here
        outcomes.push_back(FileItemRules::tick(in));
        clock.elapsed = outcomes.back().elapsedMs;
        clock.reading = in.elapsedMs;
        clock.retries = outcomes.back().retryCount;
        clock.endAnnounced = outcomes.back().endAnnounced;
    }
    return outcomes;
}

} // namespace

TEST(FileItemTick, LabelIsElapsedOverTotalInWholeSeconds)
{
    const struct {
        double elapsed, duration;
        const char *text;
    } cases[] = {
        {65000, 200000, "01:05/03:20"}, {999, 3999, "00:00/00:03"},
        {0, 0, "00:00/00:00"},          {3599999, 6000000, "59:59/100:00"},
        // What a broken file may report is no time, or a bounded one.
        {-5000, std::nan(""), "00:00/00:00"}, {1e300, 1e300, "166666:40/166666:40"},
    };
    for (const auto &c : cases) {
        TickInput in;
        in.elapsedMs = c.elapsed;
        in.durationMs = c.duration;
        EXPECT_EQ(FileItemRules::tick(in).timeText, QLatin1String(c.text)) << c.text;
    }
    EXPECT_EQ(FileItemRules::clock(187), QLatin1String("03:07"));
}

TEST(FileItemTick, WhenAPlayEnds)
{
    const struct {
        const char *what;
        std::vector<std::pair<double, double>> readings;
        std::vector<bool> ended;
        std::vector<int> retries;
    } cases[] = {
        {"10 s video ends in its last second",
         {{7000, 10000}, {8990, 10000}, {9010, 10000}},
         {false, false, true},
         {0, 0, 0}},
        {"without a length no end comes from the length",
         {{1500, 0}, {2500, 0}, {3500, 0}},
         {false, false, false},
         {0, 0, 0}},
        {"nothing to measure three times forces the end",
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
         {false, false, true, false},
         {1, 2, 0, 1}},
        {"a tick with time in it resets the empty count",
         {{0, 0}, {0, 0}, {1200, 0}, {300, 0}, {0, 0}},
         {false, false, false, false, false},
         {1, 2, 0, 1, 2}},
        {"a tick with a length resets the empty count",
         {{0, 0}, {0, 0}, {0, 5000}, {0, 0}},
         {false, false, false, false},
         {1, 2, 0, 1}},
        {"a looping clip wrapping between two ticks ended",
         {{3000, 30000}, {18500, 30000}, {200, 30000}},
         {false, false, true},
         {0, 0, 0}},
        {"a step back under a second is no end",
         {{5000, 30000}, {4200, 30000}},
         {false, false},
         {0, 0}},
        {"a step back from under a second is no end",
         {{900, 30000}, {0, 30000}},
         {false, false},
         {0, 0}},
        {"a late reading still in the last second is the same end",
         {{2030, 3000}, {2990, 3000}, {2995, 3000}, {40, 3000}, {1040, 3000}, {2040, 3000}},
         {true, false, false, false, false, true},
         {0, 0, 0, 0, 0, 0}},
        {"a clip of one second that went back ends again",
         {{500, 1000}, {530, 1000}, {30, 1000}},
         {true, false, true},
         {0, 0, 0}},
        {"a wrap found after an end is the next pass, not a second end",
         {{9100, 10000}, {9900, 10000}, {1200, 10000}, {5000, 10000}},
         {true, false, false, false},
         {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        const std::vector<TickOutcome> out = run(c.readings);
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].ended, c.ended[i]) << c.what << ", tick " << i;
            EXPECT_EQ(out[i].retryCount, c.retries[i]) << c.what << ", tick " << i;
            EXPECT_EQ(out[i].warn, c.ended[i] && c.readings[i].second <= 0)
                << c.what << ", tick " << i;
            if (out[i].ended)
                EXPECT_EQ(out[i].elapsedMs, 0) << c.what;
        }
    }
}

TEST(FileItemTick, TenSecondVideoEndsOnTheTickShowingNineSeconds)
{
    const std::vector<TickOutcome> out =
        run({{8000, 10000}, {8999, 10000}, {9000, 10000}});
    EXPECT_EQ(out[1].timeText, QLatin1String("00:08/00:10"));
    EXPECT_FALSE(out[1].ended);
    EXPECT_EQ(out[2].timeText, QLatin1String("00:09/00:10"));
    EXPECT_TRUE(out[2].ended);
}

// A clip of a second, read once a second, reads the same every pass: once
// the time left in the pass that ended is up, its next reading is a new
// pass and its end is announced again.
TEST(FileItemTick, ShortClipEndsAgainOnceThePassThatEndedIsOver)
{
    TickInput in;
    in.previousReadingMs = 30;
    in.elapsedMs = 30;
    in.durationMs = 1000;
    in.endAnnounced = true;
    in.endPassLeftMs = 970 - 100; // read 100 ms after the end: the same pass
    EXPECT_FALSE(FileItemRules::tick(in).ended);
    EXPECT_TRUE(FileItemRules::tick(in).endAnnounced);
    in.endPassLeftMs = 970 - 1000; // a second later: the next pass
    const TickOutcome next = FileItemRules::tick(in);
    EXPECT_TRUE(next.ended);
    EXPECT_TRUE(next.endAnnounced);
}

// The clip's clock is read just after each of its whole seconds, so a tick
// that comes late by less than a second still shows the next second.
TEST(FileItemTick, NextTickComesJustAfterTheClipsNextSecond)
{
    const struct {
        double elapsed;
        int next;
    } cases[] = {{0, 1000},  {1030, 1000}, {1999, 31},
                 {2500, 530}, {-5, 1000},   {std::nan(""), 1000}, {HUGE_VAL, 1000}};
    for (const auto &c : cases)
        EXPECT_EQ(FileItemRules::nextTickMs(c.elapsed), c.next) << c.elapsed;

    // Readings taken late by up to 900 ms after each planned tick still
    // count every second of a 5 s clip.
    double now = 0;
    std::vector<int> shown;
    for (double late : {0.0, 900.0, 10.0, 600.0, 0.0}) {
        now += late;
        shown.push_back(int(now / 1000));
        now += FileItemRules::nextTickMs(now);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(FileItemTick, SlideshowCountsSecondsUpToItsSlideTime)
{
    // slide_time 8000: the tick counting the 7th second is the last one.
    const std::vector<TickOutcome> out =
        run(std::vector<std::pair<double, double>>(9, {0, 8000}), true);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].ended, i == 6) << "tick " << i + 1;
    EXPECT_EQ(out[6].timeText, QLatin1String("00:07/00:08"));
    EXPECT_EQ(out[7].timeText, QLatin1String("00:01/00:08"));

    // Without a slide time a slideshow neither ends nor counts empty ticks.
    for (const TickOutcome &o : run(std::vector<std::pair<double, double>>(4, {0, 0}), true)) {
        EXPECT_FALSE(o.ended);
        EXPECT_EQ(o.retryCount, 0);
    }
}

TEST(FileItemLook, LookOfEachState)
{
    using R = Role;
    const QString file = QStringLiteral(":/res/img2/file.png");
    const QString picture = QStringLiteral(":/res/img2/picture.png");
    const QString fileSel = QStringLiteral(":/res/img2/file_sel.png");
    const QString pictureSel = QStringLiteral(":/res/img2/picture_sel.png");
    const QString play = QStringLiteral(":/res/img2/play.png");
    const QString pause = QStringLiteral(":/res/img2/pause.png");
    const auto V = MaterialType::Video;
    const auto P = MaterialType::Picture;

    const struct {
        const char *what;
        LookInput in;
        QString kindIcon, actIcon;
        bool number, act, remove;
        std::optional<bool> time;
        R text, timeColour;
        std::optional<R> background;
        std::optional<int> nameWidth;
    } cases[] = {
        {"idle video", {V, 187, false, false, false, true, {}}, file, play, true, false, false,
         true, R::SecondaryText, R::SecondaryText, std::nullopt, 100},
        {"idle video unmeasured", {V, 0, false, false, false, false, {}}, file, play, true,
         false, false, false, R::SecondaryText, R::SecondaryText, std::nullopt, 100},
        {"idle picture", {P, 5, false, false, false, false, {}}, picture, play, true, false,
         false, false, R::SecondaryText, R::SecondaryText, std::nullopt, 100},
        {"hovered local", {V, 0, false, false, true, true, {}}, file, play, false, true, true,
         false, R::Text, R::SecondaryText, R::Item, 100},
        {"hovered server", {P, 0, false, false, true, false, {}}, picture, play, false, true,
         false, false, R::Text, R::SecondaryText, R::Item, 100},
        {"selected", {V, 10, false, true, false, true, {}}, file, play, true, false, false, true,
         R::Text, R::SecondaryText, R::Item, 100},
        {"selected and hovered", {V, 10, false, true, true, true, {}}, file, play, false, true,
         true, true, R::Text, R::SecondaryText, R::Item, 100},
        {"playing video", {V, 10, true, false, false, true, QStringLiteral("lmblue")}, fileSel,
         pause, false, true, false, std::nullopt, R::AccentText, R::SecondaryText,
         R::ItemHighlight, std::nullopt},
        {"playing picture, hovered and selected",
         {P, 0, true, true, true, true, QStringLiteral("lmpurple")}, pictureSel, pause, false,
         true, false, std::nullopt, R::AccentText, R::Text, R::ItemHighlight, std::nullopt},
    };
    for (const auto &c : cases) {
        const ItemLook look = FileItemRules::look(c.in);
        EXPECT_EQ(look.kindIcon, c.kindIcon) << c.what;
        EXPECT_EQ(look.actIcon, c.actIcon) << c.what;
        EXPECT_EQ(look.act, c.actIcon == pause ? QLatin1String("pause") : QLatin1String("play"))
            << c.what;
        EXPECT_EQ(look.numberVisible, c.number) << c.what;
        EXPECT_EQ(look.actVisible, c.act) << c.what;
        EXPECT_EQ(look.removeVisible, c.remove) << c.what;
        EXPECT_EQ(look.timeVisible, c.time) << c.what;
        EXPECT_EQ(look.textRole, c.text) << c.what;
        EXPECT_EQ(look.timeRole, c.timeColour) << c.what;
        EXPECT_EQ(look.background, c.background) << c.what;
        EXPECT_EQ(look.nameMaxWidth, c.nameWidth) << c.what;
    }
    EXPECT_EQ(FileItemRules::look({V, 187, false, false, false, false, {}}).timeText,
              QLatin1String("03:07"));
}

TEST(FileItemLook, PlayingTimeColourFollowsTheTheme)
{
    const struct {
        const char *theme;
        Role role;
    } cases[] = {
        {"lmfirblack", Role::Text},   {"lmpurple", Role::Text},
        {"lmcyanblue", Role::Text},   {"lmneoncyan", Role::Text},
        {"lmblue", Role::SecondaryText}, {"default", Role::SecondaryText},
        {"", Role::SecondaryText},
    };
    for (const auto &c : cases) {
        LookInput in{MaterialType::Video, 10, true, false, false, false,
                     QLatin1String(c.theme)};
        EXPECT_EQ(FileItemRules::look(in).timeRole, c.role) << c.theme;
    }
}
