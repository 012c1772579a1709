#pragma once

// One program output in the "视频输出" fold: its label, an on/off switch
// and the sender name, which the copy button puts on the clipboard. The
// operator's switch announces statusAction; what it does is the outputs
// panel's business.

#include <QWidget>

#include <memory>

namespace Ui {
class Hx2OutputItemWidgetClass;
}

class QPushButton;

class Hx2OutputItemWidget : public QWidget {
    Q_OBJECT

public:
    explicit Hx2OutputItemWidget(bool on, QWidget *parent = nullptr);
    ~Hx2OutputItemWidget() override;

    void setLabel(const QString &text);
    void setSourceName(const QString &name);
    QString sourceName() const { return source; }
    // Switch and icons follow on, without statusAction.
    void setState(bool on);
    bool isOn() const { return on; }

    QPushButton *switchButton() const;
    QPushButton *copyButton() const;

Q_SIGNALS:
    // 1 when the operator switched the output on, 0 when off.
    void statusAction(int state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showState();
    void copySourceName();

    std::unique_ptr<Ui::Hx2OutputItemWidgetClass> ui;
    bool on = false;
    QString source;
};
