#pragma once

// The rules of one material row: how it looks in each state, and what one
// tick of the play clock shows. The clock only shows the time: the end of a
// play is the source's own, heard by the show.

#include "show/materialtype.h"

#include "uikit/palette.h"

#include <QColor>
#include <QString>

#include <optional>

// What one tick knows: the elapsed and total time read now (ms). A
// slideshow has no clock of its own: its elapsed time is the one the tick
// before kept, one second on.
struct TickInput {
    double elapsedMs = 0;
    double durationMs = 0;
    bool slideshow = false;
};

struct TickOutcome {
    QString timeText;     // "MM:SS/MM:SS"
    double elapsedMs = 0; // the elapsed time to keep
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
