#pragma once

// How an output row looks in each theme, and how a stored switch state
// reads.

#include "uikit/palette.h"

#include <QString>

namespace outputrowlooks {

// The rounded box around the sender name.
Role sourceBoxRole(const QString &themeId);
// The row's own rounded fill, on or off.
Role fillRole(const QString &themeId, bool on);

// A stored switch state ("ndiStatus", "spoutStatus"): a decimal number,
// on when it is not 0; missing or not a number is off.
bool storedSwitchOn(const QString &value);

} // namespace outputrowlooks
