#pragma once

// One server or local material in the material list: the operator's
// play/pause control for it. It follows the background source through the
// source's media signals and shows elapsed and total time of what plays;
// the end of the play is the show's to hear. It never owns the source.

#include "fileitemrules.h"
#include "materialrow.h"

#include "store/materiallibrary.h"

#include <QTimer>

#include <obs.hpp>

#include <memory>

namespace Ui {
class Hx2FileItemWidgetClass;
}

class Hx2FileItemWidget : public MaterialRow {
    Q_OBJECT

public:
    explicit Hx2FileItemWidget(const Hx2FileItemInfo &record, QWidget *parent = nullptr);
    ~Hx2FileItemWidget() override;

    const Hx2FileItemInfo &info() const override { return record; }
    MaterialType type() const { return kind; }
    MaterialType materialType() const override { return kind; }

    // Follows this source's media signals from now on (null: follows none).
    void attach(obs_source_t *source);

    // Leaving the playing state also clears the selection and detaches.
    void setPlaying(bool playing) override;
    void setWaiting(bool waiting) override;
    bool isWaiting() const { return waiting; }
    void setDownloadFailed(bool failed) override;
    bool hasDownloadFailed() const { return downloadFailed; }
    // Attaches to source and runs the clock from now: a file that cannot be
    // read never says it started.
    void follow(obs_source_t *source) override;
    void setPosition(int position) override;

    bool ticking() const { return tickTimer.isActive(); }

public slots:
    void PlayMedia();
    void PauseMedia();
    void SetPlayingState();
    void SetPausedState();
    void SetRestartState();
    void RestartMedia();
    void StopMedia();

protected:
    void pressAct(bool fromDoubleClick) override;
    void refreshLook() override { applyLook(); }

private:
    void tick();
    void applyLook(bool colourTime = true);
    OBSSourceAutoRelease attachedSource() const;
    void disconnectMedia();

    std::unique_ptr<Ui::Hx2FileItemWidgetClass> ui;
    Hx2FileItemInfo record;
    MaterialType kind = MaterialType::Unknown;
    bool waiting = false;
    bool downloadFailed = false;
    QTimer tickTimer;
    OBSWeakSourceAutoRelease source;
    bool connected = false; // to the media signals of source
    double elapsed = 0;     // ms, kept by the last tick
};
