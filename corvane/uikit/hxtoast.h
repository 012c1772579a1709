#pragma once

// A short message that fades in over the middle of its parent (or of the
// primary screen), stays about a second, fades out and deletes itself.

#include <QDialog>

class QPropertyAnimation;

class HxToast : public QDialog {
    Q_OBJECT

public:
    explicit HxToast(const QString &message, QWidget *parent = nullptr);

    static constexpr int fadeMs = 300;
    static constexpr int fadeOutAfterMs = 1000;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPropertyAnimation *fade;
};
