#include "httpmultihandler.h"

#include "httphandler.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

HttpMultiHandler::HttpMultiHandler(QObject *parent)
    : QObject(parent),
      network(new QNetworkAccessManager(this)),
      body(new QHttpMultiPart(QHttpMultiPart::FormDataType, this))
{
    connect(network, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply *reply) { httpdefaults::finish(reply, this); });
}

void HttpMultiHandler::setRawHeader(const QString &name, const QString &value)
{
    request.setRawHeader(name.toUtf8(), value.toUtf8());
}

void HttpMultiHandler::addTextPart(const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    body->append(part);
}

void HttpMultiHandler::postMultipart(const QString &url)
{
    httpdefaults::prepare(request, url);
    QNetworkReply *reply = network->post(request, body);
    body->setParent(reply);
    httpdefaults::limit(reply, httpdefaults::transferTimeoutMs);
}
