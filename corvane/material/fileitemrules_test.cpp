// The rules of a material row: the play clock's ticks and the row's looks.

#include "fileitemrules.h"

#include <QStringList>

#include <cmath>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The labels of ticks run the way a row runs a slideshow's: each one second
// on from the elapsed time the tick before kept.
QStringList slideshowLabels(double slideTimeMs, int ticks)
{
    QStringList labels;
    double kept = 0;
    for (int i = 0; i < ticks; ++i) {
        TickInput in;
        in.slideshow = true;
        in.elapsedMs = kept + 1000;
        in.durationMs = slideTimeMs;
        const TickOutcome out = FileItemRules::tick(in);
        labels << out.timeText;
        kept = out.elapsedMs;
    }
    return labels;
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
    const struct {
        double slideTime;
        int ticks;
        const char *labels;
    } cases[] = {
        // Every second of the slide is shown, its last one too, then the
        // next pass starts.
        {8000, 10,
         "00:01/00:08 00:02/00:08 00:03/00:08 00:04/00:08 00:05/00:08 00:06/00:08 "
         "00:07/00:08 00:08/00:08 00:01/00:08 00:02/00:08"},
        // A slide time between whole seconds: the count keeps the slide's
        // own passes.
        {2500, 6, "00:01/00:02 00:02/00:02 00:00/00:02 00:01/00:02 00:02/00:02 00:01/00:02"},
        // Without a slide time it just counts on.
        {0, 3, "00:01/00:00 00:02/00:00 00:03/00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(slideshowLabels(c.slideTime, c.ticks).join(QLatin1Char(' ')),
                  QLatin1String(c.labels))
            << c.slideTime;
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
