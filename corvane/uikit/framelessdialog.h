#pragma once

// A dialog that draws its own frame and title bar (see framelesslook.h) and
// is moved by its title bar (framelesswindow.h).

#include "framelesslook.h"
#include "framelesswindow.h"

#include <QDialog>

class FramelessDialog : public QDialog {
    Q_OBJECT

public:
    explicit FramelessDialog(QWidget *parent = nullptr);
    // A dialog moved and, when options say so, resized the way options give
    // (its title bar is set by setTitleBar).
    FramelessDialog(const FramelessWindow::Options &options, QWidget *parent);

protected:
    struct TitleBarLook {
        QColor left, right;
        int offset = 0;         // the gradient is drawn this far down and right
        bool separator = false; // a line under the title bar
    };
    // The widget that is the title bar (painted over and used for dragging).
    void setTitleBar(QWidget *bar, const TitleBarLook &look);

    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *titleBar = nullptr;
    TitleBarLook titleLook;
    FramelessWindow *frameless;
};
