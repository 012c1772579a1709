/*
 * Builds one multipart/form-data POST: text and file parts are appended to a QHttpMultiPart the
 * handler owns, then postMultipart sends it with the shared request defaults and deadline, and the
 * manager's finished signal goes through httpdefaults::finish to success or failed. All parts must
 * be added before postMultipart, which hands the body over to the reply.
 */
#include "httpmultihandler.h"

#include <QFile>
#include <QFileInfo>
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

bool HttpMultiHandler::addFilePart(const QString &name, const QString &path)
{
    // The bytes as they are now: a log keeps growing while it is sent.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QHttpPart part;
    QString fileName = QFileInfo(path).fileName();
    // Quotes and backslashes are dropped so the name stays inside the quoted filename value;
    // "a\"b.txt" is sent as "ab.txt".
    fileName.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(name, fileName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    part.setBody(file.readAll());
    body->append(part);
    return true;
}

void HttpMultiHandler::postMultipart(const QString &url)
{
    httpdefaults::prepare(request, url);
    QNetworkReply *reply = network->post(request, body);
    // From here the reply owns the body, which has to stay alive while it is sent, and it is
    // deleted together with the reply.
    body->setParent(reply);
    httpdefaults::limit(reply, timeoutMs);
}
