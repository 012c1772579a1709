#pragma once

// The page browser: a frameless dialog showing the web page that is the
// background, live, so that the operator can use it while it plays (sign
// in, click, scroll, go back and forward). The page is drawn into a libobs
// display and the operator's pointer, wheel, keys and focus reach the page
// source; the title bar follows the page's own address and history.
// Constructed without parent and run modally by its opener.

#include "preview/obsqtdisplay.h"
#include "uikit/framelessdialog.h"

#include <obs.hpp>

#include <QPointer>

#include <memory>

namespace Ui {
class Hx2WebDialog2Class;
}

class PageSourceView;
class PreviewInteraction;
class QTimer;

class Hx2WebDialog2 : public FramelessDialog {
    Q_OBJECT

public:
    // page: the background's "browser_source"; held weakly, so the
    // background may be replaced while the dialog is open.
    explicit Hx2WebDialog2(obs_source_t *page);
    ~Hx2WebDialog2() override;

    OBSQTDisplay *display() const { return pageDisplay; }

    // Shows the page's current address and history in the title bar (runs
    // every 200 ms while the dialog lives).
    void showPageState();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitDisplay();

    std::unique_ptr<Ui::Hx2WebDialog2Class> ui;
    QPointer<OBSQTDisplay> pageDisplay;
    PageSourceView *view = nullptr; // a child of the display
    QObject *displayFilter = nullptr;
    std::unique_ptr<PreviewInteraction> interaction;
    QTimer *stateTimer = nullptr;
};
