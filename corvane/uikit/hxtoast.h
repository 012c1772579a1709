#pragma once

// A short message that fades in over the middle of its parent (or of the
// primary screen), stays about a second, fades out and deletes itself.
// A lasting one (a state such as "connecting") stays until it is closed.

#include <QDialog>

class QPropertyAnimation;

class HxToast : public QDialog {
    Q_OBJECT

public:
    enum Duration { Brief, Lasting };

    explicit HxToast(const QString &message, QWidget *parent = nullptr,
                     Duration duration = Brief);

    static constexpr int fadeMs = 300;
    static constexpr int fadeOutAfterMs = 1000;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPropertyAnimation *fade;
};
