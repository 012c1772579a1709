#pragma once

// Turns key presses on a line edit into a shortcut text: with Shift, Ctrl
// or Alt held, a letter or digit gives e.g. "Ctrl+Shift+5"; Backspace and
// Delete empty the field. Nothing can be typed by hand. While the field has
// the focus, the window's shortcuts do not fire, so that a screen's own
// shortcut can be entered again.

#include <QObject>

class QKeyEvent;

class Hx2EditLineFilter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The text a key press gives, or an empty string when it gives none.
    static QString shortcutText(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
