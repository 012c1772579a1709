#pragma once

// The preferences: system information, the video stream (frame rate,
// quality preset, canvas size, the web pages' hardware acceleration), the
// system settings (media folder, projection panel, start with the session)
// and feedback. Frame rate, preset and start with the session are stored
// as soon as they change; the rest when the dialog closes.

#include "uikit/framelessdialog.h"
#include "uikit/panelcontext.h"

#include <functional>
#include <memory>

namespace Ui {
class Hx2SettingsDialogClass;
}

class FeedbackPage;
class QCheckBox;
class SystemSettingsRules;
class VideoStreamRules;

struct config_data;
typedef struct config_data config_t;

class Hx2SettingsDialog : public FramelessDialog {
    Q_OBJECT

public:
    // basic is the profile's "basic.ini", global the global configuration;
    // context gives the store (feedback) and the message boxes.
    Hx2SettingsDialog(config_t *basic, config_t *global, const PanelContext &context,
                      QWidget *parent = nullptr);
    ~Hx2SettingsDialog() override;

    // Asks for a folder (title, current folder); empty when cancelled.
    using DirectoryChooser = std::function<QString(QWidget *, const QString &, const QString &)>;
    void setDirectoryChooser(DirectoryChooser chooser) { chooseDirectory = std::move(chooser); }

    // The title bar's text (and the window's title).
    void setTitle(const QString &title);

    QCheckBox *hardwareAccelerationBox() const { return hwAccel; }
    FeedbackPage *feedback() const { return feedbackPage; }

Q_SIGNALS:
    // The stored frame rate changed: video needs a reset.
    void videoResetRequested();
    // The operator chose to restart the program now (hardware acceleration).
    void restartRequested();

public Q_SLOTS:
    // Stores what is stored on closing, asks about a restart when the
    // hardware acceleration changed, then closes.
    void done(int result) override;

private:
    void applyLook();
    void setUpNavigation();
    void setUpVideoStream();
    void setUpSystemSettings();
    void showSystemInformation();
    void selectMediaFolder();

    std::unique_ptr<Ui::Hx2SettingsDialogClass> ui;
    std::unique_ptr<VideoStreamRules> video;
    std::unique_ptr<SystemSettingsRules> system;
    QCheckBox *hwAccel = nullptr;
    FeedbackPage *feedbackPage = nullptr;
    MessagePresenter presenter;
    DirectoryChooser chooseDirectory;
    bool closing = false;
};
