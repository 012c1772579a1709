#pragma once

// One of the program's main outputs: a filter on the program scene's
// source that publishes its picture under a fixed sender name, while it is
// attached. Starting attaches it and makes sure it really publishes; the
// wait for the sender's first frames runs on the event loop, so the window
// goes on meanwhile. Stopping takes it off.

#include "base/messagepresenter.h"

#include <obs.hpp>

#include <QObject>
#include <QTimer>

#include <chrono>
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

class MainOutput : public QObject
{
    Q_OBJECT

public:
    MainOutput(const MainOutputKind &kind, ProgramScene *program, MessagePresenter presenter,
               QWidget *boxParent);
    // Takes the filter off when it is still attached (see stop()); the
    // owner stops the output before the program scene goes.
    ~MainOutput() override;

    // Attaches the filter and asks it whether it publishes, giving a
    // freshly added filter a few frames to do so; started() tells how it
    // came out. When it cannot be made or does not publish, nothing stays
    // attached: the operator sees the output's message box and a warning is
    // logged. An outcome known at once (no filter, an answer at once, a
    // filter that offers no question) comes before start returns; so does
    // started(true) when the output runs already. Nothing happens while a
    // start is under way. name is the one the start line reports.
    void start(const std::string &name);
    // Takes the filter off, also one whose start is still under way (that
    // start then tells nothing); nothing (not even a line) when neither.
    void stop();
    bool isRunning() const { return state == State::Running; }
    bool isStarting() const { return state == State::Starting; }
    const MainOutputKind &kind() const { return what; }

Q_SIGNALS:
    // The start came out: publishing, or not (and nothing is attached).
    void started(bool publishing);

private:
    enum class State { Stopped, Starting, Running };

    // Asks the filter again; ends the start once it publishes or the wait
    // is over.
    void checkPublishing();
    bool waitedEnough();
    void publishing();
    void notPublishing(const std::string &why);
    void fail();

    const MainOutputKind &what;
    ProgramScene *program;
    MessagePresenter presenter;
    QWidget *boxParent;
    State state = State::Stopped;
    // The filter whose start is under way, and how its wait stands.
    OBSSourceAutoRelease pending;
    QTimer askAgain;
    std::chrono::steady_clock::time_point startedAt;
    std::chrono::steady_clock::time_point lastFrameAt;
    uint32_t framesSeen = 0;     // libobs's count at the last look
    uint32_t framesRendered = 0; // since the start
};
