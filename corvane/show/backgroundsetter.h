#pragma once

// The background of the program scene: the one source below the account's
// page that shows the material the operator picked. A new background is
// added beneath the old one and takes its place after a short delay (100 ms
// for a picture, 500 ms for a video, 2000 ms for a web page), so the old
// picture holds until the new one has had time to start; a picture still
// being read or a video without its first frame is waited for longer (10 s
// at most). A burst of switches leaves only the latest.

#include "materialtype.h"

#include <obs.hpp>

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class ProgramScene;
class QTimer;

class BackgroundSetter : public QObject {
    Q_OBJECT

public:
    enum class AddResult {
        Started,  // the material is (becoming) the background
        Deferred, // a server file not downloaded yet; nothing changed
        Ignored,  // not a kind of material the program shows; nothing changed
    };

    struct Canvas {
        uint32_t outputWidth = 1920;  // Video/OutputCX
        uint32_t outputHeight = 1080; // Video/OutputCY
        uint32_t fps = 0;             // Video/FPSInt, for web pages (0: the page's own rate)
    };

    BackgroundSetter(ProgramScene *program, const Canvas &canvas, QObject *parent = nullptr);
    ~BackgroundSetter() override;

    // name is a file path, a server file's address (fromServer) or a web
    // address (type WebPage).
    AddResult addBG(const QString &name, MaterialType type, bool fromServer);
    // Removes the background, and a switch still under way with it.
    void stop();

    // Where a server file's address is kept in the media folder; empty
    // until the media folder is known or when the address gives no name.
    QString cachePath(const QString &address) const;
    void setMediaPath(const QString &path) { mediaPath = path; }
    // The output size (and frame rate) new backgrounds are made for (after
    // a video reset).
    void setCanvas(const Canvas &size) { canvas = size; }

    // Whether the background's sound is heard (on the monitoring device).
    void setSoundOn(bool on);
    bool soundOn() const { return sound; }

    // Transparent mode hides the background (it keeps playing); a new
    // background comes in as the mode says, also while a switch is under way.
    void setBackgroundVisible(bool visible);
    // Whether the background starts again at its end (a video's last frame,
    // a picture's slide time); otherwise it ends there and stays. Applies to
    // the background shown and the ones to come.
    void setLooping(bool looping);

    obs_source_t *source() const { return background; }
    bool hasBackground() const { return background != nullptr; }

Q_SIGNALS:
    // The sound control can be used while there is a background.
    void soundControlAvailable(bool available);

private:
    void completeSwitch(const OBSSceneItem &oldItem);
    void cancelSwitch();
    // The backgrounds in the scene keep playing while they are hidden (a
    // hidden item's source would stop): each is held active while it is
    // there, and let go when it leaves.
    void keepPlaying();

    std::vector<OBSSource> heldActive;
    ProgramScene *program;
    Canvas canvas;
    QString mediaPath;
    OBSSourceAutoRelease background;
    int switchGeneration = 0;
    QPointer<QTimer> swapTimer;
    bool sound = true;
    bool visible = true;
    bool looping = true;
};
