#pragma once

// A label showing a picture fetched from the network (see remotepicture.h:
// web addresses only, measured before decoding, decoded off the window's
// thread), optionally cut to a circle; a local fallback picture stands in
// when the fetch fails.

#include <QLabel>
#include <QPixmap>

class QNetworkAccessManager;

class ImageLabel : public QLabel {
    Q_OBJECT

public:
    explicit ImageLabel(QWidget *parent = nullptr);

    // Replaces the picture by the one at url once it arrives; a picture
    // asked for earlier and still on its way is no longer shown.
    void loadImage(const QString &url, const QString &fallbackPath, bool round);
    // No picture (the label's own painting shows again); a picture still on
    // its way is not shown either.
    void clearImage();

    // The picture scaled to a x a and cut to the circle of diameter a on a
    // transparent square; an empty picture stays empty.
    static QPixmap circleCut(const QPixmap &picture, int a);

Q_SIGNALS:
    void hoverEntered();
    void hoverLeft();
    void clicked();
    // The picture arrived from the network (not sent for the fallback).
    void done();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void show(const QPixmap &loaded);

    void arrived(quint64 ticket, const QImage &loaded);

    QNetworkAccessManager *network;
    quint64 latest = 0; // the one request whose answer counts
    QString fallback;
    QPixmap picture;
    bool round = false;
};
