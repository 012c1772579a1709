#pragma once

// The program's entry and exit: process set-up, the application object,
// the shell's initialisation steps in their fixed order, the engine start,
// the run loop and the orderly shut-down.

#include <QString>

#include <functional>

struct StartupOptions {
    // Shows an initialisation failure to the operator; by default a
    // critical message box titled "Error".
    std::function<void(const QString &message)> showFatalError;
    // Directory that becomes the current directory (data/, obs-plugins/);
    // by default the program's own.
    QString programDirectory;
};

// Returns the process exit code: the event loop's result, -1 after an
// initialisation failure, 0 when the engine cannot start.
int runProgram(int argc, char **argv, const StartupOptions &options = {});
