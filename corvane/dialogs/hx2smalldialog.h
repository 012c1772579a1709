#pragma once

// A fixed-size dialog of the kit with a title bar of its own (title and
// close button) in the theme's colours; the update and about windows.

#include "uikit/framelessdialog.h"

class QLabel;
class QPushButton;

class Hx2SmallDialog : public FramelessDialog {
    Q_OBJECT

public:
    static constexpr int dialogWidth = 600;
    static constexpr int dialogHeight = 430;

protected:
    explicit Hx2SmallDialog(QWidget *parent);
    // Call once the form is set up: the bar moves the dialog, the button
    // closes it.
    void useTitleBar(QWidget *bar, QLabel *title, QPushButton *close);
};
