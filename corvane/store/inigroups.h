#pragma once

#include <QString>

namespace inigroups {

// Removes the group headed "[name]" (the first one, matched literally and
// case-sensitively) and its keys from INI text, up to the next group header.
// When it is the last group, the text before it is kept, trimmed, followed
// by one newline. Text without that group comes back unchanged.
QString removeGroup(const QString &text, const QString &name);

} // namespace inigroups
