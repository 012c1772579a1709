#pragma once

// One request object for the account service: GET and URL-encoded form
// POST, each answered by exactly one of success(body) or failed(error).
// Raw headers set once stay set for the handler's later requests.

#include <QNetworkRequest>
#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;

namespace httpdefaults {
// Every request carries the program's version (base/version.h) in the raw
// header "version".
// A request that has not finished this long after it was sent (however
// much data trickles in meanwhile) ends as failed.
constexpr int transferTimeoutMs = 30000;
// The common part of both handlers' requests.
void prepare(QNetworkRequest &request, const QString &url);
// Aborts reply when it is still running after timeoutMs.
void limit(QNetworkReply *reply, int timeoutMs);
// success or failed for a finished reply (a failure is logged with its
// address), then the reply goes.
void finish(QNetworkReply *reply, QObject *handler);
} // namespace httpdefaults

class HttpHandler : public QObject {
    Q_OBJECT

public:
    explicit HttpHandler(QObject *parent);

    void setRawHeader(const QString &name, const QString &value);
    void get(const QString &url);
    // body is the form text as the caller built it, sent as UTF-8 unchanged.
    void post(const QString &url, const QString &body);

    // For tests: a shorter limit on each request.
    void setTransferTimeout(int ms) { timeoutMs = ms; }

Q_SIGNALS:
    void success(const QString &content);
    void failed(const QString &error);

private:
    QNetworkAccessManager *network;
    QNetworkRequest request;
    int timeoutMs = httpdefaults::transferTimeoutMs;
};
