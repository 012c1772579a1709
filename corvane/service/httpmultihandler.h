#pragma once

// One multipart form POST to the account service, answered by success(body)
// or failed(error). A handler sends one request; make a new one for the next.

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
    void postMultipart(const QString &url);

Q_SIGNALS:
    void success(const QString &content);
    void failed(const QString &error);

private:
    QNetworkAccessManager *network;
    QNetworkRequest request;
    QHttpMultiPart *body; // ours until posted, then the reply's
};
