#pragma once

// The program's message box: a frameless box with a title, an icon, a
// message and the buttons "确 定" (accepts) and "取 消" (rejects). Closing it
// counts as a rejection. It is 350 x 200; a longer message wraps at that
// width and makes the box taller, up to the screen's available height, past
// which the message scrolls.

#include "framelessdialog.h"

#include <memory>

namespace Ui {
class Hx2MessageBoxClass;
}

class QPushButton;

class Hx2MessageBox : public FramelessDialog {
    Q_OBJECT

public:
    Hx2MessageBox(const QString &title, const QString &message, const QString &iconPath,
                  QWidget *parent = nullptr);
    ~Hx2MessageBox() override;

    // The caller may change the button texts, or hide cancelButton() for a
    // box with one button.
    QPushButton *enterButton() const;
    QPushButton *cancelButton() const;

    static constexpr int boxWidth = 350;
    static constexpr int minimumBoxHeight = 200;

private:
    void fitToMessage();

    std::unique_ptr<Ui::Hx2MessageBoxClass> ui;
};
