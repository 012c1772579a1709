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
    if (!(ms > 0))
        return 0;
    return int(std::min(ms / 1000, most));
}

} // namespace

QString FileItemRules::clock(int seconds)
{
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
    out.timeText = timeText(in.elapsedMs, in.durationMs);
    out.elapsedMs = in.elapsedMs;
    const int elapsed = wholeSeconds(in.elapsedMs);
    const int duration = wholeSeconds(in.durationMs);
    const bool lastSecond = duration >= 1 && elapsed + 1 >= duration;

    // After an end, the clock stays in the pass that ended until it goes
    // back (the clip looped or was switched) or that pass's time is up.
    if (in.endAnnounced && !in.slideshow && lastSecond &&
        in.elapsedMs >= in.previousReadingMs && in.endPassLeftMs > 0) {
        out.elapsedMs = 0;
        out.endAnnounced = true;
        return out;
    }

    // A looping video whose last second falls between two ticks shows up as
    // the clock jumping back: that was an end as well.
    const bool wrapped = !in.slideshow && in.previousElapsedMs >= 1000 &&
                         in.elapsedMs <= in.previousElapsedMs - 1000;
    if (lastSecond || wrapped) {
        out.ended = true;
        out.elapsedMs = 0;
        out.retryCount = 0;
        out.endAnnounced = lastSecond;
        return out;
    }
    if (!in.slideshow && duration <= 0 && elapsed <= 0) {
        // Nothing to measure: the source may never open the file.
        out.retryCount = in.retryCount + 1;
        if (out.retryCount >= emptyTicksBeforeEnd) {
            out.ended = true;
            out.warn = true;
            out.elapsedMs = 0;
            out.retryCount = 0;
        }
        return out;
    }
    out.retryCount = 0;
    return out;
}

int FileItemRules::nextTickMs(double elapsedMs)
{
    // Past the second by a margin, as the source's clock moves in frames.
    constexpr int margin = 30;
    if (!(elapsedMs > 0) || !std::isfinite(elapsedMs))
        return 1000;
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
    return themes.contains(themeId);
}

ItemLook FileItemRules::look(const LookInput &in)
{
    const bool video = in.type == MaterialType::Video;
    ItemLook look;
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
    const bool showsSec = video && in.sec > 0;
    look.timeVisible = showsSec;
    look.timeText = showsSec ? clock(int(in.sec)) : QString();
    look.nameMaxWidth = 100;
    look.numberVisible = !in.hovered;
    look.actVisible = in.hovered;
    look.removeVisible = in.hovered && in.removable;
    if (in.hovered || in.selected) {
        look.textRole = Role::Text;
        look.background = Role::Item;
    }
    return look;
}
