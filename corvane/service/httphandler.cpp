#include "httphandler.h"

#include "base/version.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <util/base.h>

namespace httpdefaults {

void prepare(QNetworkRequest &request, const QString &url)
{
    request.setRawHeader("version", programVersion);
    request.setUrl(QUrl(url, QUrl::TolerantMode));
    // Redirects arrive as they are; nothing is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
}

void limit(QNetworkReply *reply, int timeoutMs)
{
    // A limit on the whole request, not on each pause in it: a service that
    // sends a byte now and then must not keep a request open for ever.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(timeoutMs);
}

void finish(QNetworkReply *reply, QObject *handler)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        // Only the deadline aborts a request, and the network layer then
        // just says "canceled"; say what happened.
        const QString error = reply->error() == QNetworkReply::OperationCanceledError
                                  ? QStringLiteral("Network request timed out")
                                  : reply->errorString();
        // The log gets no query: the status request carries the token there.
        const QString address = reply->url().toString(QUrl::RemoveQuery);
        const QString reason = QString(error).replace(reply->url().toString(), address);
        blog(LOG_WARNING, "[HX2] Request failed: %s %s: %s",
             reply->operation() == QNetworkAccessManager::GetOperation ? "GET" : "POST",
             address.toUtf8().constData(), reason.toUtf8().constData());
        QMetaObject::invokeMethod(handler, "failed", Q_ARG(QString, error));
        return;
    }
    QMetaObject::invokeMethod(handler, "success",
                              Q_ARG(QString, QString::fromUtf8(reply->readAll())));
}

} // namespace httpdefaults

HttpHandler::HttpHandler(QObject *parent)
    : QObject(parent), network(new QNetworkAccessManager(this))
{
    connect(network, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply *reply) { httpdefaults::finish(reply, this); });
}

void HttpHandler::setRawHeader(const QString &name, const QString &value)
{
    request.setRawHeader(name.toUtf8(), value.toUtf8());
}

void HttpHandler::get(const QString &url)
{
    httpdefaults::prepare(request, url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    httpdefaults::limit(network->get(request), timeoutMs);
}

void HttpHandler::post(const QString &url, const QString &body)
{
    httpdefaults::prepare(request, url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    httpdefaults::limit(network->post(request, body.toUtf8()), timeoutMs);
}
