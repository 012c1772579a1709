#pragma once

// What is on the walls: the one owner of the show. It knows the material
// on the program (and the one chosen while its file is still on the way),
// the background mode, the play mode, the sound, the projector windows that
// are open and the outputs that run. The panels call its operations and
// follow its signals; none of them keeps a copy of this state.
//
// The show swaps the background with the program scene, listens for the
// end of the material it shows, and writes what it holds to the run state
// whenever it changes, so the next start (also after a crash) brings the
// same show back.

#include "backgroundsetter.h"
#include "materialtype.h"

#include "store/runstate.h"

#include <obs.hpp>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class ConfigStore;
class ProgramScene;

class Show : public QObject {
    Q_OBJECT

public:
    enum class Mode { Transparent = 0, Material = 1 };
    Q_ENUM(Mode)
    enum class PlayMode { SingleLoop = 0, ListLoop = 1, Random = 2 };
    Q_ENUM(PlayMode)
    enum class Output { Ndi, Spout };
    // What became of a material asked to play.
    enum class Outcome {
        Shown,   // it is (becoming) the background
        Waiting, // a server file not downloaded yet; the background stays
        Refused, // it cannot be shown (no usable address, a missing local file,
                 // a kind of source that is not there); the background stays
    };

    // A material as the show knows it.
    struct Material {
        int list = 0;      // the list it came from: 0 server, 1 local, 2 web pages
        QString path;      // file path, server file's address or web address
        MaterialType type = MaterialType::Unknown;
        bool fromServer = false;

        bool isEmpty() const { return path.isEmpty(); }
        bool operator==(const Material &other) const
        {
            return list == other.list && path == other.path && type == other.type &&
                   fromServer == other.fromServer;
        }
    };

    // store keeps the run state (read now, written on every change) and the
    // play mode (in the material file).
    Show(ProgramScene *program, ConfigStore *store, const BackgroundSetter::Canvas &canvas,
         QObject *parent = nullptr);
    ~Show() override;

    Outcome play(const Material &material);
    // Nothing is shown any more (the mode stays).
    void stop();
    // The material shown (empty when none) and the one chosen last, which
    // may still wait for its file.
    const Material &current() const { return shown; }
    const Material &chosen() const { return choice; }
    // A chosen server file that could not be had is no longer waited for.
    void forgetWaiting();

    // Transparent mode hides the background (it keeps playing) and opens
    // the projector windows transparent.
    void setMode(Mode mode);
    Mode mode() const { return currentMode; }

    // One material loops, or it ends and the list moves on (ended()).
    void setPlayMode(PlayMode mode);
    PlayMode playMode() const { return currentPlayMode; }

    void setSoundOn(bool on);
    bool soundOn() const { return setter.soundOn(); }

    // The screens whose projector window is open, in the order they opened,
    // as the screen lists name them (RunState::openScreens).
    void setProjectorOpen(const QString &screen, bool open);
    QStringList openProjectors() const { return record.openScreens; }

    void setOutputRunning(Output output, bool running);
    bool outputRunning(Output output) const;

    // The run state as the last run left it (read at construction).
    const RunState &lastRun() const { return previous; }

    // The show is on (the operator sees the window): from now on the run
    // leaves its state when it ends, changed or not.
    void begin();
    // Writes what is pending now, then records nothing more: the program
    // ends, and its windows and outputs going away is not a change of the
    // show.
    void endRun();

    // The engine's side of the background (its source, canvas, media folder).
    BackgroundSetter &background() { return setter; }
    const BackgroundSetter &background() const { return setter; }

Q_SIGNALS:
    // Anything the show holds changed.
    void changed();
    void modeChanged(Show::Mode mode);
    void playModeChanged(Show::PlayMode mode);
    void soundChanged(bool on);
    // The material shown came to its own end (it does not loop in list and
    // random play).
    void ended();
    // The material shown cannot be played (its file cannot be read): its
    // turn ends without its having played.
    void unplayable();
    // The sound control can be used while there is a background.
    void soundControlAvailable(bool available);

private:
    void sourceEnded(quintptr source);
    void checkPlayable();

    static void endedCallback(void *data, calldata_t *);
    void follow(obs_source_t *source);
    void touch();

    BackgroundSetter setter;
    ConfigStore *store;
    RunState previous;
    RunState record;
    Material shown;
    Material choice;
    Mode currentMode = Mode::Material;
    PlayMode currentPlayMode = PlayMode::SingleLoop;
    OBSWeakSource followed;
    bool modeChosen = false;
    bool begun = false;
    bool recording = true;
    QTimer saveSoon;
    // A source that cannot play its file says so only in its state.
    QTimer playableCheck;
};
