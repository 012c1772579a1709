#include "httphandler.h"

#include "base/version.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace httpdefaults {

void prepare(QNetworkRequest &request, const QString &url, int timeoutMs)
{
    request.setRawHeader("version", programVersion);
    request.setUrl(QUrl(url, QUrl::TolerantMode));
    // Redirects arrive as they are; nothing is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
}

void finish(QNetworkReply *reply, QObject *handler)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        // A transfer that stalled is aborted by the network layer, which
        // then only says "canceled"; say what happened.
        const QString error = reply->error() == QNetworkReply::OperationCanceledError
                                  ? QStringLiteral("Network request timed out")
                                  : reply->errorString();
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
    httpdefaults::prepare(request, url, timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    network->get(request);
}

void HttpHandler::post(const QString &url, const QString &body)
{
    httpdefaults::prepare(request, url, timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    network->post(request, body.toUtf8());
}
