#pragma once

// One page source seen from a window that may outlive it: drawn into a
// display, its page state read and its property buttons pressed. The
// source is held weakly; while it is gone (the background was replaced and
// released) nothing is drawn and nothing is sent.

#include "pagebrowserrules.h"

#include <QObject>
#include <QPointer>

#include <obs.hpp>

class DisplayDrawing;
class OBSQTDisplay;

class PageSourceView : public QObject {
    Q_OBJECT

public:
    // Draws page into display, centred with its proportions kept, once the
    // display has its libobs display; stops when this object or the
    // display goes.
    PageSourceView(obs_source_t *page, OBSQTDisplay *display);
    ~PageSourceView() override;

    // The page, if it is still there.
    OBSSource page() const;

    // The page's own address, title and history (obsbrowser::getPageState).
    PageState state() const;

    // Presses the page's property button name (obsbrowser::backButton,
    // forwardButton, refreshButton); false when the page or the button is
    // missing.
    bool pressButton(const char *name) const;

private:
    // On the graphics thread.
    void draw(uint32_t cx, uint32_t cy) const;

    OBSWeakSourceAutoRelease weakPage;
    QPointer<DisplayDrawing> drawing;
};
