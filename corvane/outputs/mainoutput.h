#pragma once

// One of the program's main outputs: a filter on the program scene's
// source that publishes its picture under a fixed sender name, while it is
// attached. Starting attaches it and makes sure it really publishes;
// stopping takes it off.

#include "base/messagepresenter.h"

#include <string>

class ProgramScene;
class QWidget;

// What tells one output from another.
struct MainOutputKind {
    const char *filterId;    // libobs type of the publishing filter
    const char *senderName;  // the filter's name, and the sender's
    const char *nameSetting; // the filter setting holding the sender name
    const char *startLine;   // info line, with the name
    const char *stopLine;    // info line
    const char *failureText; // the message box's text (UTF-8)
    const char *failureName; // named by the warning line

    static const MainOutputKind ndi;
    static const MainOutputKind spout;
};

class MainOutput {
public:
    MainOutput(const MainOutputKind &kind, ProgramScene *program, MessagePresenter presenter,
               QWidget *boxParent);

    // Attaches the filter (nothing when running already) and asks it
    // whether it publishes, giving a freshly added filter a few frames to
    // do so. When it cannot be made or does not publish, nothing stays
    // attached: the operator sees the output's message box and a warning
    // is logged. name is the one the start line reports.
    void start(const std::string &name);
    // Takes the filter off; nothing (not even a line) when not running.
    void stop();
    bool isRunning() const { return running; }
    const MainOutputKind &kind() const { return what; }

private:
    void fail();

    const MainOutputKind &what;
    ProgramScene *program;
    MessagePresenter presenter;
    QWidget *boxParent;
    bool running = false;
};
