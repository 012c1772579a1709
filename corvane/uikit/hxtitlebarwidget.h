#pragma once

// A title bar with minimise, maximise/restore and close buttons for windows
// that draw their own frame. The owning window performs the actions.

#include <QWidget>

#include <memory>

namespace Ui {
class HxTitleBarWidgetClass;
}

class HxTitleBarWidget : public QWidget {
    Q_OBJECT

public:
    enum BarAction { Minimize = 0, Maximize = 1, Restore = 2, Close = 3 };
    Q_ENUM(BarAction)

    explicit HxTitleBarWidget(QWidget *parent = nullptr);
    ~HxTitleBarWidget() override;

Q_SIGNALS:
    void barAction(HxTitleBarWidget::BarAction action);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<Ui::HxTitleBarWidgetClass> ui;
};
