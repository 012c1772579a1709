#pragma once

// One multipart form POST to the account service, answered by success(body)
// or failed(error). A handler sends one request; make a new one for the next.

#include "httphandler.h"

#include <QNetworkRequest>
#include <QObject>

class QHttpMultiPart;
class QNetworkAccessManager;

class HttpMultiHandler : public QObject {
    Q_OBJECT

public:
    explicit HttpMultiHandler(QObject *parent);

    void setRawHeader(const QString &name, const QString &value);
    void addTextPart(const QString &name, const QString &value);
    // Appends the file at path as an upload part, read now.
    // False when it cannot be opened; nothing is added then.
    bool addFilePart(const QString &name, const QString &path);
    void postMultipart(const QString &url);

    // For tests: a shorter limit on the request.
    void setTransferTimeout(int ms) { timeoutMs = ms; }

Q_SIGNALS:
    void success(const QString &content);
    void failed(const QString &error);

private:
    QNetworkAccessManager *network;
    QNetworkRequest request;
    QHttpMultiPart *body; // ours until posted, then the reply's
    int timeoutMs = httpdefaults::transferTimeoutMs;
};
