#pragma once

// The signed-in shop's picture, name and phone in a popup under the account
// button, with the buttons that sign out and that switch the account. The
// main window keeps one; it shows the current account each time it opens.

#include "uikit/framelessdialog.h"

#include <QPoint>
#include <QRect>

#include <memory>

namespace Ui {
class Hx2UserInfoDialogClass;
}

class ConfigStore;

class Hx2UserInfoDialog : public FramelessDialog {
    Q_OBJECT

public:
    explicit Hx2UserInfoDialog(ConfigStore &config, QWidget *parent = nullptr);
    ~Hx2UserInfoDialog() override;

    // Where the popup's top-left corner goes for a main window with this
    // frame: 280 pixels left of its right edge, 101 below its top.
    static QPoint placeFor(const QRect &frame);
    // Moves the popup under the account button of window and shows it.
    void popUpFor(QWidget *window);

Q_SIGNALS:
    void signOut();
    void switchUser();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The current account's picture and texts (another sign-in in the same
    // run brings another account).
    void refresh();
    void leaveAccount();

    std::unique_ptr<Ui::Hx2UserInfoDialogClass> ui;
    ConfigStore &config;
};
