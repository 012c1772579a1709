#pragma once

// The main window's program preview: the display in its host widget, the
// letterboxed program drawn into it, the operator's pointer and keys
// reaching the account's web page, and the page commands (the preview's
// context menu "刷新", the title bar's "刷新页面" and "页面重置").

#include "uikit/panelcontext.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class OBSQTDisplay;
class PreviewInteraction;
class QWidget;

class PreviewPanel : public QObject {
    Q_OBJECT

public:
    // pointerAt: the window's resize cursor for a pointer at a global
    // position over the preview (a frameless window's edges reach into it).
    PreviewPanel(QWidget *host, const PanelContext &context,
                 std::function<void(const QPoint &global)> pointerAt);
    // The display stops drawing and no longer passes events on before the
    // scene it shows goes: destroy the panel first.
    ~PreviewPanel() override;

    OBSQTDisplay *display() const { return preview; }

    // The title bar's page menu, below button.
    void popupPageMenu(QWidget *button);

    // Asks, then starts the account's page afresh without its stored data.
    void resetPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();

    PanelContext context;
    QWidget *host;
    QPointer<OBSQTDisplay> preview;
    QObject *previewFilter = nullptr; // a child of the preview
    std::unique_ptr<PreviewInteraction> interaction;
};
