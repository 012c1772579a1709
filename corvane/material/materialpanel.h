#pragma once

// The material side of the main window, built from its own form: the
// server, local and web-page tabs with their lists, the command bar (sound,
// clean, play mode, add files) and the ordering bar, run by the material
// controllers (the tabs, the playback, the server files, the local files,
// the web pages and the ordering bar). The background mode's buttons are
// the projection panel's and are handed in. The playing web page's open
// button opens the page browser.

#include "uikit/panelcontext.h"

#include <QWidget>

#include <memory>

class LocalFilesPanel;
class MaterialPlayback;
class QColor;
class QPushButton;
class QScrollArea;
class ServerFilesPanel;

namespace Ui
{
class MaterialPanel;
}

class MaterialPanel : public QWidget
{
    Q_OBJECT

public:
    // The background mode's buttons ("透明背景", "素材背景").
    struct ModeButtons {
        QPushButton *transparent = nullptr;
        QPushButton *material = nullptr;
    };

    // The material plays on context.show.
    MaterialPanel(const PanelContext &context, const ModeButtons &mode, QWidget *parent = nullptr);
    ~MaterialPanel() override;

    MaterialPlayback *playback() const { return materialPlayback; }

    // Fills the local tab from the store.
    void reloadLocalFiles();
    // Lists the chosen server category again (the panel's room changed).
    void relistServerFiles();
    // Stops a download that is still running; no more are started.
    void endDownloads();

    // The tab pages scroll when the screen leaves too little room for them
    // (a scaled desktop) instead of making the window taller than it:
    // puts them into a scroll area and returns it.
    QScrollArea *letPagesScroll();

    // The window's looks for the combo boxes of the server and local tabs
    // and the web tab's separator; the search fields' placeholder colour.
    void styleControls(const QString &comboBoxStyle, const QString &separatorStyle);
    void setPlaceholderColour(const QColor &colour);

private:
    // The page browser on the background's web page, until it is closed;
    // nothing happens without a web-page background.
    void openPageBrowser();

    std::unique_ptr<Ui::MaterialPanel> ui;
    PanelContext context;
    MaterialPlayback *materialPlayback = nullptr;
    std::unique_ptr<ServerFilesPanel> serverFiles;
    LocalFilesPanel *localFiles = nullptr;
};
