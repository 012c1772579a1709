#pragma once

// A button drawn as a picture fetched from the network, with a second
// picture while the pointer is over it. Its size is half the picture's
// (pictures as remotepicture.h takes them, no larger than 512 on a side).

#include <QPixmap>
#include <QPushButton>

class QNetworkAccessManager;

class Hx2HoverButton : public QPushButton {
    Q_OBJECT

public:
    explicit Hx2HoverButton(QWidget *parent = nullptr);

    void setDefaultIcon(const QString &url);
    void setHoverIcon(const QString &url);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap normalPicture;
    QPixmap hoverPicture;
    bool hovered = false;
    QNetworkAccessManager *network;
};
