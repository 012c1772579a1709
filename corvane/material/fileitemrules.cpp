/*
 * Pure rules that turn a row's state into its look and a clock reading into its label. tick wraps
 * a slideshow's elapsed time, then timeText truncates both readings to whole seconds and prints
 * them with clock. nextTickMs times readings just past each second, and look picks icons,
 * visibility and colour roles.
 */
#include "fileitemrules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Whole seconds of a reading in milliseconds; one that is no time (negative,
// not a number) counts as none, and one beyond about 115 days as that much.
int wholeSeconds(double ms)
{
    constexpr double most = 1e7;
    // It is written as !(ms > 0) so that NaN, zero and negatives all give 0. The cap keeps the int
    // conversion in range: 1e300 ms becomes 1e7 s and prints as 166666:40.
    if (!(ms > 0))
        return 0;
    return int(std::min(ms / 1000, most));
}

} // namespace

QString FileItemRules::clock(int seconds)
{
    // Minutes are not wrapped into hours, so 6000 s prints as 100:00.
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString FileItemRules::timeText(double elapsedMs, double durationMs)
{
    return clock(wholeSeconds(elapsedMs)) + QLatin1Char('/') + clock(wholeSeconds(durationMs));
}

TickOutcome FileItemRules::tick(const TickInput &in)
{
    TickOutcome out;
    out.elapsedMs = in.elapsedMs;
    // A slideshow counts up to its slide time; past it, the slide's next
    // pass has begun.
    if (in.slideshow && in.durationMs > 0 && in.elapsedMs > in.durationMs)
        out.elapsedMs = std::fmod(in.elapsedMs, in.durationMs);
    out.timeText = timeText(out.elapsedMs, in.durationMs);
    return out;
}

int FileItemRules::nextTickMs(double elapsedMs)
{
    // Past the second by a margin, as the source's clock moves in frames.
    constexpr int margin = 30;
    if (!(elapsedMs > 0) || !std::isfinite(elapsedMs))
        return 1000;
    // For example, 2500 gives 1000 - 500 + 30 = 530 ms, and 1999 gives 31.
    return 1000 - int(std::fmod(elapsedMs, 1000.0)) + margin;
}

QString FileItemRules::rowStyle(const QColor &text)
{
    return QStringLiteral("font-size:10pt;color:%1;").arg(text.name());
}

bool FileItemRules::timeInTextColour(const QString &themeId)
{
    static const QStringList themes{QStringLiteral("lmfirblack"), QStringLiteral("lmpurple"),
                                    QStringLiteral("lmcyanblue"), QStringLiteral("lmneoncyan")};
    // Ids are compared exactly, so any other id, including an empty one, gives false.
    return themes.contains(themeId);
}

ItemLook FileItemRules::look(const LookInput &in)
{
    const bool video = in.type == MaterialType::Video;
    ItemLook look;
    // The playing branch returns early and ignores hover and selection. It leaves timeVisible,
    // timeText and nameMaxWidth unset for the ticks and the press to decide.
    if (in.playing) {
        look.kindIcon = video ? QStringLiteral(":/res/img2/file_sel.png")
                              : QStringLiteral(":/res/img2/picture_sel.png");
        look.actIcon = QStringLiteral(":/res/img2/pause.png");
        look.act = QStringLiteral("pause");
        look.numberVisible = false;
        look.actVisible = true;
        look.removeVisible = false;
        look.textRole = Role::AccentText;
        look.timeRole = timeInTextColour(in.themeId) ? Role::Text : Role::SecondaryText;
        look.background = Role::ItemHighlight;
        return look;
    }

    look.kindIcon = video ? QStringLiteral(":/res/img2/file.png")
                          : QStringLiteral(":/res/img2/picture.png");
    look.actIcon = QStringLiteral(":/res/img2/play.png");
    look.act = QStringLiteral("play");
    // Pictures and videos with no measured length (sec 0) hide the idle time label.
    const bool showsSec = video && in.sec > 0;
    look.timeVisible = showsSec;
    look.timeText = showsSec ? clock(int(in.sec)) : QString();
    look.nameMaxWidth = 100;
    look.numberVisible = !in.hovered;
    look.actVisible = in.hovered;
    look.removeVisible = in.hovered && in.removable;
    // Otherwise the text keeps SecondaryText and the background stays unset.
    if (in.hovered || in.selected) {
        look.textRole = Role::Text;
        look.background = Role::Item;
    }
    return look;
}
