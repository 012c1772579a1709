#pragma once

// A dialog that draws its own frame and title bar (see framelesslook.h) and
// is moved by its title bar (framelesswindow.h).

#include "framelesslook.h"

#include <QDialog>

class FramelessWindow;

class FramelessDialog : public QDialog {
    Q_OBJECT

public:
    explicit FramelessDialog(QWidget *parent = nullptr);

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
