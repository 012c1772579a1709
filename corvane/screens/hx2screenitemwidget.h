#pragma once

// One screen in the side panel: its name, size and switch, a settings
// button and, for virtual screens, a delete button. Switching it (by the
// operator, or by setSwitch without blocked signals) announces
// statusAction; what the switch does is the screen lists' business.

#include "store/screenrecord.h"

#include <QWidget>

#include <memory>

namespace Ui {
class Hx2ScreenItemWidgetClass;
}

class QPushButton;

class Hx2ScreenItemWidget : public QWidget {
    Q_OBJECT

public:
    explicit Hx2ScreenItemWidget(const ScreenRecord &record, QWidget *parent = nullptr);
    ~Hx2ScreenItemWidget() override;

    const ScreenRecord &record() const { return screen; }
    bool isOn() const { return on; }

    void setSwitch(bool on, bool blockSignals);
    // A copy of record from now on; name and size shown again.
    void updateRecord(const ScreenRecord &record);

    QPushButton *switchButton() const;
    QPushButton *settingButton() const;
    QPushButton *deleteButton() const;

Q_SIGNALS:
    void statusAction(bool state);
    void settingAction();
    void deleteAction();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showRecord();
    void showSwitch();

    std::unique_ptr<Ui::Hx2ScreenItemWidgetClass> ui;
    ScreenRecord screen;
    bool on = false;
};
