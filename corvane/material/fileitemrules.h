#pragma once

// The rules of one material row: how it looks in each state, and what one
// tick of the play clock shows and whether it ends the play.

#include "materialtype.h"

#include "uikit/palette.h"

#include <QColor>
#include <QString>

#include <optional>

// What one tick knows: the elapsed time kept by the tick before and the
// source's time it read, the elapsed and total time read now (ms), the
// empty ticks counted so far, and whether the end of this pass was
// announced already.
struct TickInput {
    double previousElapsedMs = 0;
    double previousReadingMs = 0;
    double elapsedMs = 0;
    double durationMs = 0;
    bool slideshow = false;
    int retryCount = 0;
    bool endAnnounced = false;
    // Since the end was announced: the part of that pass still to play
    // then, less the time gone since (ms). Once it is used up the clock
    // is in a new pass, even if a short clip reads the same as before.
    double endPassLeftMs = 0;
};

struct TickOutcome {
    QString timeText;      // "MM:SS/MM:SS"
    bool ended = false;    // the play ended: the row announces it
    double elapsedMs = 0;  // the elapsed time to keep (0 after an end)
    int retryCount = 0;    // empty ticks counted now
    bool warn = false;     // the end was forced after empty ticks
    // The end of the current pass has been announced: a late reading still
    // in its last second (the window's thread was busy, the switch is not
    // done yet) is the same end, not another one.
    bool endAnnounced = false;
};

// The state a row is drawn from.
struct LookInput {
    MaterialType type = MaterialType::Unknown;
    double sec = 0;
    bool playing = false;
    bool selected = false;
    bool hovered = false;
    bool removable = false;
    QString themeId;
};

struct ItemLook {
    QString kindIcon;
    QString actIcon;
    QString act; // "play" or "pause": what the next press of the act button does
    bool numberVisible = true;
    bool actVisible = false;
    bool removeVisible = false;
    // The time label while idle; unset while playing, where the ticks decide.
    std::optional<bool> timeVisible;
    std::optional<QString> timeText;
    Role textRole = Role::SecondaryText;
    Role timeRole = Role::SecondaryText;
    std::optional<Role> background; // unset: transparent
    // Unset while playing: the press that started the play chose it.
    std::optional<int> nameMaxWidth;
};

class FileItemRules {
public:
    static constexpr int emptyTicksBeforeEnd = 3;

    // "MM:SS" of whole seconds.
    static QString clock(int seconds);
    // "MM:SS/MM:SS" of elapsed and total time, whole seconds truncated.
    static QString timeText(double elapsedMs, double durationMs);
    // One tick of the play clock.
    static TickOutcome tick(const TickInput &in);
    // When the next tick should read a clip's clock that read elapsedMs
    // now: just after its next whole second, so that the label counts every
    // second however late the ticks come.
    static int nextTickMs(double elapsedMs);
    // The look of a row in a state.
    static ItemLook look(const LookInput &in);
    // The style sheet of a row whose texts have this colour.
    static QString rowStyle(const QColor &text);
    // Themes whose playing row shows its time in the main text colour.
    static bool timeInTextColour(const QString &themeId);
};
