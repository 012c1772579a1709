#pragma once

// Pictures the interface shows from the network (the app's and the shop's
// logos, the login banner, menu icons), as the service names them. Only
// http and https addresses are fetched; the reply is limited in bytes, the
// picture's size is read from its header before anything is decoded and
// refused above maxSide on a side or maxPixels in all, and decoding (with
// the scaling down to what will be shown) runs on a worker thread, so the
// window's thread never waits on a picture; only plain formats are decoded
// (png, jpeg, gif, bmp); decodes still queued when the program quits are
// not started.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QObject;

namespace remotepicture {

constexpr int maxSide = 4096;
constexpr qint64 maxPixels = qint64(maxSide) * maxSide;
constexpr qint64 maxBytes = 32 * 1024 * 1024;

// Fetches the picture at url through network and calls done on receiver's
// thread with it, scaled down (aspect kept) to fit within fit when it is
// larger; with a null image when the address is refused, the fetch fails,
// or the picture is too large or cannot be decoded (each logged). Nothing
// is called once receiver is gone.
void fetch(QNetworkAccessManager *network, const QString &url, const QSize &fit,
           QObject *receiver, std::function<void(const QImage &)> done);

// The picture in bytes, measured first and refused (null) when too large,
// or when it is a JPEG of more than 100 scans (a picture can be made to
// take a decoder minutes that way); scaled down to fit. Runs on any thread.
QImage decode(const QByteArray &bytes, const QSize &fit, QString *why = nullptr);

} // namespace remotepicture
