/*
 * Runs the development service as a QProcess and talks to it over HTTP. The service picks its own
 * port and reports it as its first stdout line. Most helpers post a form to one of the service's
 * /_dev endpoints or read the logs it keeps; login uses the public login path. Every request goes
 * through fetch, which runs a local event loop, so the caller blocks and a Qt application object
 * must exist. Service data lives in a QTemporaryDir that is removed with the object.
 */
#include "devservice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <cstdio>

const char *const DevService::demoAccount = "13800000000";
const char *const DevService::demoPassword = "corvane-demo";
const char *const DevService::secondAccount = "13900000000";
const char *const DevService::secondPassword = "corvane-second";

QByteArray fetch(const QByteArray &method, const QString &url, const QByteArray &body, int *status)
{
    // A fresh manager per request; the reply is deleted below, before the manager goes out of
    // scope.
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // A stalled transfer is aborted after 30 s, and the abort still emits finished, so loop.exec
    // returns.
    request.setTransferTimeout(30000);
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // With no HTTP response at all, the attribute is invalid and status becomes 0.
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    delete reply;
    return answer;
}

DevService::DevService()
{
    const QString media = QStringLiteral(CORVANE_TEST_OUTPUT_DIR "/devservice-media");
    // Its messages go to a file: a service outliving a crashed test must not
    // hold the test's output open.
    process.setStandardErrorFile(data.filePath(QStringLiteral("devservice.log")));
    // Port 0 asks the service to choose a free port, which it then prints.
    process.start(QStringLiteral(CORVANE_DEVSERVICE),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                   data.path(), QStringLiteral("--media"), media});
    // The first start makes the sample media, which takes a while.
    if (!process.waitForStarted(10000)) {
        fprintf(stderr, "DevService: %s does not start\n", CORVANE_DEVSERVICE);
        // On failure port stays 0, so started() reports false.
        return;
    }
    // Waits for a whole line, up to 180 s per wait, and stops early if the process exits. An exit
    // without a line makes readLine empty and port 0.
    while (!process.canReadLine() && process.state() == QProcess::Running)
        process.waitForReadyRead(180000);
    port = quint16(process.readLine().trimmed().toUInt());
    if (!port)
        fprintf(stderr, "DevService: no port reported\n");
}

DevService::~DevService()
{
    // Runs before the members are destroyed, so the process is gone before the temporary data
    // folder is removed.
    process.kill();
    process.waitForFinished(5000);
}

QString DevService::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port) + path;
}

QByteArray DevService::call(const QByteArray &method, const QString &path, const QByteArray &body)
{
    return fetch(method, url(path), body);
}

void DevService::fault(const QString &path, const QString &kind, int code, const QString &error,
                       int ms)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("path"), path);
    form.addQueryItem(QStringLiteral("kind"), kind);
    form.addQueryItem(QStringLiteral("code"), QString::number(code));
    form.addQueryItem(QStringLiteral("error"), error);
    form.addQueryItem(QStringLiteral("ms"), QString::number(ms));
    // code and ms are always sent, as "0" when not given.
    call("POST", QStringLiteral("/_dev/fault"), form.toString(QUrl::FullyEncoded).toUtf8());
}

void DevService::answer(const QString &path, const QString &json)
{
    // answer reuses the fault endpoint with kind "data" and the JSON in the error field.
    // Percent-encoding keeps any '&' or '=' in the JSON from splitting the form.
    const QByteArray body = "path=" + QUrl::toPercentEncoding(path) +
                            "&kind=data&error=" + QUrl::toPercentEncoding(json);
    call("POST", QStringLiteral("/_dev/fault"), body);
}

void DevService::useCatalogue(const QString &name)
{
    call("POST", QStringLiteral("/_dev/catalogue"),
         "name=" + QUrl::toPercentEncoding(name));
}

void DevService::addResource(const QString &file, const QString &title, int categoryId,
                             const QByteArray &bytes)
{
    // The bytes are Base64 and then percent-encoded, because Base64's '+', '/' and '=' would
    // otherwise be misread in a form body.
    call("POST", QStringLiteral("/_dev/resource"),
         "file=" + QUrl::toPercentEncoding(file) + "&title=" + QUrl::toPercentEncoding(title) +
             "&cat_id=" + QByteArray::number(categoryId) +
             "&data=" + QUrl::toPercentEncoding(QString::fromLatin1(bytes.toBase64())));
}

void DevService::expireTokens()
{
    call("POST", QStringLiteral("/_dev/expire"), {});
}

QString DevService::login()
{
    const QByteArray reply =
        call("POST", QStringLiteral("/screen/public/login"),
             QByteArray("phone=") + demoAccount + "&password=" + demoPassword);
    // Any missing or non-JSON part yields an empty string, so a failed login returns "".
    return QJsonDocument::fromJson(reply)
        .object()
        .value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("token"))
        .toString();
}

void DevService::offerVersion(const QString &version)
{
    call("POST", QStringLiteral("/_dev/version"), "version=" + QUrl::toPercentEncoding(version));
}

QJsonArray DevService::requests()
{
    return QJsonDocument::fromJson(call("GET", QStringLiteral("/_dev/requests"), {})).array();
}

int DevService::requestCount(const QString &target)
{
    int n = 0;
    // The bool comparison adds 1 for each request whose target matches exactly.
    for (const QJsonValue &request : requests())
        n += request.toObject().value(QStringLiteral("target")).toString() == target;
    return n;
}

QJsonArray DevService::feedback()
{
    return QJsonDocument::fromJson(call("GET", QStringLiteral("/_dev/feedback"), {})).array();
}
