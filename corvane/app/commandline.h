#pragma once

// The program's one command-line option: "-c <url>" sets the service base
// URL (and keeps it for later runs). Every other argument is only logged.

#include <QString>
#include <QStringList>
#include <optional>

namespace commandline {

// The value of the first "-c" that has a following argument; arguments
// start after the program name.
std::optional<QString> hostOverride(const QStringList &arguments);

// All arguments after the program name joined by single blanks; "" when
// there are none.
QString argumentsLine(const QStringList &arguments);

} // namespace commandline
