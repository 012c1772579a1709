#pragma once

// The program's entry and exit: process set-up, the application object,
// the shell's initialisation steps in their fixed order, the engine start,
// the run loop and the orderly shut-down.

#include <QString>

#include <functional>
#include <string>

struct StartupOptions {
    // Shows an initialisation failure to the operator; by default a
    // critical message box titled "Error".
    std::function<void(const QString &message)> showFatalError;
    // Directory that becomes the current directory (data/, obs-plugins/);
    // by default the program's own.
    QString programDirectory;
    // Starts the program again after this run has shut down completely
    // (the operator signed out); by default this process becomes the new
    // run.
    std::function<void(const std::string &programFile)> relaunch;
};

// Returns the process exit code: the event loop's result, -1 after an
// initialisation failure, 0 when the engine cannot start. A run that ends
// to start again relaunches as its very last step: after libobs has shut
// down and the log and profiler files are written and closed.
int runProgram(int argc, char **argv, const StartupOptions &options = {});
