#pragma once

// The program's command line. "-c <url>" sets the account service's address
// (and keeps it for later runs); "-h"/"--help" and "--version" answer on
// standard output and end the program before anything else starts. Every
// other argument is only logged.

#include <QString>
#include <QStringList>
#include <optional>

namespace commandline {

// argv as the program's arguments, the program name first; each argument
// is decoded as the application object decodes it.
QStringList fromArgv(int argc, char **argv);

// The value of the first "-c" that has a following argument; arguments
// start after the program name.
std::optional<QString> hostOverride(const QStringList &arguments);

// All arguments after the program name joined by single blanks; "" when
// there are none.
QString argumentsLine(const QStringList &arguments);

// The text to print before exiting with 0 when the arguments ask for help
// or the version; nothing for a normal run. The first such option wins; the
// argument after a "-c" is its address, never an option.
std::optional<QString> immediateAnswer(const QStringList &arguments);

// "Usage: corvane [options]" with every option the program accepts.
QString helpText();

// "corvane <version>".
QString versionText();

} // namespace commandline
