#pragma once

// A button drawn as a picture fetched from the network, with a second
// picture while the pointer is over it. Its size is half the picture's.

#include <QPixmap>
#include <QPushButton>

class QNetworkAccessManager;
class QNetworkReply;

class Hx2HoverButton : public QPushButton {
    Q_OBJECT

public:
    explicit Hx2HoverButton(QWidget *parent = nullptr);

    void setDefaultIcon(const QString &url);
    void setHoverIcon(const QString &url);

public Q_SLOTS:
    void onReplyFinished(QNetworkReply *reply);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fetch(const QString &url, const char *tag);

    QPixmap normalPicture;
    QPixmap hoverPicture;
    bool hovered = false;
    QNetworkAccessManager *network;
};
