#pragma once

// The program outputs of the "视频输出" fold: a row for NDI (the picture on
// the network) and one for Spout (to programs on this machine), each with
// its switch. The set-up restores the switches the last run left
// ("ndiStatus", "spoutStatus") and starts what was on; every change of a
// switch's state is the show's (which keeps it for the next start).

#include "mainoutput.h"

#include "uikit/panelcontext.h"

#include <QObject>
#include <QPointer>

#include <string>

class Hx2OutputItemWidget;
class Show;
class QWidget;

class OutputsPanel : public QObject {
    Q_OBJECT

public:
    // rows is the fold's list; context gives the program scene, the store
    // and the message boxes; show (if any) is told which outputs run.
    OutputsPanel(QWidget *rows, const PanelContext &context, Show *show = nullptr);

    // Builds both rows, restores the stored states and starts what was
    // on. Runs once: later calls (a second sign-in) do nothing.
    void setUp();

    // The switch states to store.
    bool ndiActive() const { return ndi.status; }
    bool spoutActive() const { return spout.status; }

    // Starting from outside the rows (after a video reset) keeps the
    // switch and its state in step with what came of it; stopping leaves
    // them, so that a stop for a moment is not stored as off.
    void startNdi(const std::string &name = MainOutputKind::ndi.senderName);
    void stopNdi();
    void startSpout();
    void stopSpout();
    bool ndiRunning() const { return ndi.output.isRunning(); }
    bool spoutRunning() const { return spout.output.isRunning(); }
    // Switched on, waiting for the sender's first frames: the row shows
    // what came of it once that is known.
    bool ndiStarting() const { return ndi.output.isStarting(); }
    bool spoutStarting() const { return spout.output.isStarting(); }
    // Takes both filters off (the window goes); the states stay.
    void stopAll();

    // The outputs that run or wait for their first frames.
    struct Running {
        bool ndi = false;
        bool spout = false;
    };
    // Stops them for a moment (a video reset) as stopNdi and stopSpout do;
    // resume starts them again.
    Running pause();
    void resume(const Running &running);

    Hx2OutputItemWidget *ndiRow() const;
    Hx2OutputItemWidget *spoutRow() const;

private:
    struct Output {
        MainOutput output;
        const char *statusKey;
        QString label;
        bool status = false;
        QPointer<Hx2OutputItemWidget> row;
    };

    void setUpRow(Output &o);
    void switchOutput(Output &o, int state);
    // Starts o (afresh); the status and the row follow what came of it.
    void restart(Output &o);
    void start(Output &o, const std::string &name);
    // What came of a start of o.
    void settle(Output &o, bool publishing);
    void setStatus(Output &o, bool on);

    QWidget *rows;
    PanelContext context;
    Show *show;
    Output ndi;
    Output spout;
    bool built = false;
};
