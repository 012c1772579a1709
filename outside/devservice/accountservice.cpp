/*
 * Answers the program's account, resource and page requests over HTTP from in-memory lists and
 * local files, for development and tests. handle() logs each ordinary request and may apply a
 * fault registered through /_dev/fault before route() picks the answer by path; control() serves
 * the /_dev/ paths that reconfigure the service. Sign-in tokens live in a set mirrored to
 * tokens.txt in the data folder, and the signed-in paths answer code 1000 without a known one.
 * Resources are the chosen catalogue's sample media plus uploads under the added folder, which
 * filePath() checks first.
 */
#include "accountservice.h"

#include "samplemedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

// The only two phone and password pairs the login path accepts.
const char *const AccountService::demoAccount = "13800000000";
const char *const AccountService::demoPassword = "corvane-demo";
const char *const AccountService::secondAccount = "13900000000";
const char *const AccountService::secondPassword = "corvane-second";

namespace {

// Every JSON answer uses this envelope; result is true only for code 0, so json(QJsonValue(),
// 1000, ...) yields result false, code 1000 and null data.
QByteArray json(const QJsonValue &data, int code = 0, const QString &error = QString())
{
    const QJsonObject root{{QStringLiteral("result"), code == 0},
                           {QStringLiteral("code"), code},
                           {QStringLiteral("error"), error},
                           {QStringLiteral("data"), data}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

const QByteArray jsonType = "application/json; charset=utf-8";

// name=value pairs of a form body, split as they come.
QMap<QString, QString> form(const QByteArray &body)
{
    // Pairs without "=" or with an empty name are skipped; a repeated name keeps its last value.
    // Only values are percent-decoded, and "+" stays a plus sign.
    QMap<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        if (eq > 0)
            fields.insert(QString::fromUtf8(pair.left(eq)),
                          QUrl::fromPercentEncoding(pair.mid(eq + 1)));
    }
    return fields;
}

// The named parts of a multipart form body: text parts as their text, file
// parts as {"filename", "data" (Base64)}.
QJsonObject multipartFields(const QByteArray &contentType, const QByteArray &body)
{
    QJsonObject fields;
    // Without a boundary in the content type the body yields no fields.
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return fields;
    // Nine is the length of "boundary="; quotes around the value are removed, so boundary="abc"
    // gives the delimiter --abc.
    QByteArray boundary = "--" + contentType.mid(at + 9).trimmed();
    if (boundary.endsWith('"'))
        boundary.chop(1);
    boundary.replace("\"", "");
    int from = 0;
    while ((from = body.indexOf(boundary, from)) >= 0) {
        from += boundary.size();
        const int headEnd = body.indexOf("\r\n\r\n", from);
        // A part needs both its blank line and a following delimiter; the closing delimiter has no
        // blank line after it, which ends the loop.
        const int next = body.indexOf(boundary, from);
        if (headEnd < 0 || next < 0)
            break;
        const QByteArray headers = body.mid(from, headEnd - from);
        // Six is the length of name=" and the name runs to the next quote.
        const int nameAt = headers.indexOf("name=\"");
        if (nameAt >= 0) {
            const int nameEnd = headers.indexOf('"', nameAt + 6);
            const QString name = QString::fromUtf8(headers.mid(nameAt + 6, nameEnd - nameAt - 6));
            QByteArray value = body.mid(headEnd + 4, next - headEnd - 4);
            // The line break before the next delimiter belongs to the framing, not to the value.
            if (value.endsWith("\r\n"))
                value.chop(2);
            const int fileAt = headers.indexOf("filename=\"");
            if (fileAt >= 0) {
                // An uploaded file: its name and its bytes exactly.
                const int fileEnd = headers.indexOf('"', fileAt + 10);
                fields.insert(name, QJsonObject{
                    {QStringLiteral("filename"),
                     QString::fromUtf8(headers.mid(fileAt + 10, fileEnd - fileAt - 10))},
                    {QStringLiteral("data"), QString::fromLatin1(value.toBase64())}});
            } else {
                fields.insert(name, QString::fromUtf8(value));
            }
        }
    }
    return fields;
}

// Keeps what route() answers, to send it on in a way that breaks the rules.
class CapturedAnswer : public HttpResponder {
public:
    void send(int status_, const QByteArray &contentType, const QByteArray &body_) override
    {
        status = status_;
        type = contentType;
        body = body_;
    }
    void stream(const QByteArray &contentType, qint64, std::function<QByteArray(qint64)> produce) override
    {
        status = 200;
        type = contentType;
        // Pulls one-MiB pieces until the producer returns an empty one, ignoring the announced
        // length.
        for (QByteArray piece; !(piece = produce(1024 * 1024)).isEmpty();)
            body += piece;
    }
    void drop() override {}
    bool write(const QByteArray &) override { return false; }
    void close() override {}

    int status = 0;
    QByteArray type;
    QByteArray body;
};

// How much of a broken answer arrives before its connection closes.
constexpr int brokenAnswerBytes = 1000;

// Every link carries the same four fixed flags; callers add or override fields afterwards.
QJsonObject link(const QString &title, const QString &url, int width, int height)
{
    return {{QStringLiteral("title"), title},   {QStringLiteral("url"), url},
            {QStringLiteral("width"), width},   {QStringLiteral("height"), height},
            {QStringLiteral("fresh"), true},    {QStringLiteral("history"), true},
            {QStringLiteral("minimize"), false}, {QStringLiteral("scale"), false}};
}

} // namespace

// Starts on the demo catalogue and reloads tokens saved by an earlier run, one per line, skipping
// blank lines, so signed-in clients survive a restart.
AccountService::AccountService(const QString &dataFolder, const QString &mediaFolder,
                               QObject *parent)
    : QObject(parent),
      folder(dataFolder),
      mediaFolder(mediaFolder),
      addedFolder(dataFolder + QStringLiteral("/added"))
{
    useCatalogue(QStringLiteral("demo"));
    QFile stored(folder + QStringLiteral("/tokens.txt"));
    if (stored.open(QIODevice::ReadOnly))
        for (const QByteArray &line : stored.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                tokens.insert(QString::fromUtf8(line.trimmed()));
}

// Unknown names return false before anything is cleared, leaving the current catalogue in place.
bool AccountService::useCatalogue(const QString &name)
{
    QList<Category> categories;
    QList<int> ids; // per sample item
    if (name == QLatin1String("demo")) {
        categories = {{1, QStringLiteral("开场")}, {2, QStringLiteral("婚礼")},
                      {3, QStringLiteral("风景")}};
    } else if (name == QLatin1String("wide")) {
        // 321 and 65 share their low 8 bits; 300 is beyond them; -1 stands
        // for every file.
        categories = {{-1, QStringLiteral("全部")}, {65, QStringLiteral("庆典")},
                      {321, QStringLiteral("年会")}, {300, QStringLiteral("户外")}};
        // ids and wideTitles are indexed by sample item, so the wide catalogue relies on
        // samplemedia::items() having at most six entries.
        ids = {65, 321, 300, 65, 321, 300};
    } else {
        return false;
    }
    // The wide catalogue's titles give the name search something to tell
    // apart: some start with "new" in any case, one only contains it, one
    // has brackets.
    static const char *const wideTitles[] = {"New Year Opening", "Renewal Wedding",
                                             "NEWS Scenery",     "Stage (2)",
                                             "newlywed flowers", "Sunrise"};
    resourceList.clear();
    int i = 0;
    for (const samplemedia::Item &item : samplemedia::items()) {
        // An empty ids list means the demo catalogue, where each item keeps its own title and
        // category.
        const bool wide = !ids.isEmpty();
        resourceList.append({QLatin1String(item.file),
                             QString::fromUtf8(wide ? wideTitles[i] : item.title),
                             wide ? ids[i] : item.category, item.video, item.seconds});
        ++i;
    }
    // Uploaded resources are dropped too, because resourceList was rebuilt from the samples only.
    categoryList = categories;
    return true;
}

bool AccountService::addResource(const QMap<QString, QString> &fields)
{
    const QString file = fields.value(QStringLiteral("file"));
    // The name must be a single entry of the added folder: "../x" and ".hidden" start with a dot,
    // "a/b" has a slash.
    if (file.isEmpty() || file.contains(QLatin1Char('/')) || file.startsWith(QLatin1Char('.')))
        return false;
    QDir().mkpath(addedFolder);
    QFile out(addedFolder + QLatin1Char('/') + file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The file body arrives Base64-encoded in the data field.
    out.write(QByteArray::fromBase64(fields.value(QStringLiteral("data")).toLatin1()));
    // The title falls back to the file name, a missing or non-numeric cat_id becomes 0, and only
    // ".mp4" names count as video, with no length.
    resourceList.append({file, fields.value(QStringLiteral("title"), file),
                         fields.value(QStringLiteral("cat_id")).toInt(),
                         file.endsWith(QLatin1String(".mp4")), 0});
    return true;
}

QString AccountService::filePath(const QString &name) const
{
    const QString added = addedFolder + QLatin1Char('/') + name;
    // Uploads shadow sample media of the same name, because the added folder is checked first.
    return QFileInfo::exists(added) ? added : mediaFolder + QLatin1Char('/') + name;
}

void AccountService::saveTokens() const
{
    // Rewrites the whole file from the set; when it cannot be opened, the tokens stay in memory
    // only.
    QFile stored(folder + QStringLiteral("/tokens.txt"));
    if (stored.open(QIODevice::WriteOnly | QIODevice::Truncate))
        for (const QString &token : tokens)
            stored.write(token.toUtf8() + '\n');
}

bool AccountService::validToken(const QString &token) const
{
    return !token.isEmpty() && tokens.contains(token);
}

QString AccountService::issueToken()
{
    QString token;
    // 32 random values from 0 to 15, each written as one lower-case hex digit, give a 32-character
    // token.
    for (int i = 0; i < 32; ++i)
        token += QString::number(QRandomGenerator::global()->bounded(16), 16);
    tokens.insert(token);
    // Saved at once so the token still works after a restart.
    saveTokens();
    return token;
}

void AccountService::handle(const HttpRequest &request, std::shared_ptr<HttpResponder> responder)
{
    // Control requests under /_dev/ are neither logged nor faulted, so a test can set faults and
    // read the log without disturbing either.
    if (!request.path.startsWith(QLatin1String("/_dev/"))) {
        QJsonObject headers;
        for (auto it = request.headers.begin(); it != request.headers.end(); ++it)
            headers.insert(QString::fromUtf8(it.key()), QString::fromUtf8(it.value()));
        requestLog.append(QJsonObject{
            {QStringLiteral("method"), QString::fromUtf8(request.method)},
            {QStringLiteral("target"), QString::fromUtf8(request.target)},
            {QStringLiteral("headers"), headers},
            {QStringLiteral("body"), QString::fromUtf8(request.body.toBase64())}});
        // Faults match the exact path, query excluded; a kind applyFault does not know falls
        // through to the normal answer.
        if (faults.contains(request.path) &&
            applyFault(faults.value(request.path), request, responder))
            return;
    }
    route(request, *responder);
}

bool AccountService::applyFault(const Fault &fault, const HttpRequest &request,
                                std::shared_ptr<HttpResponder> responder)
{
    // Each known kind answers once and returns true; "delay" and the broken kinds still produce
    // the real answer, only later or damaged.
    if (fault.kind == QLatin1String("notjson"))
        responder->send(200, "text/html", "<html>maintenance</html>");
    else if (fault.kind == QLatin1String("notobject"))
        responder->send(200, jsonType, "[1, 2, 3]");
    else if (fault.kind == QLatin1String("code"))
        responder->send(200, jsonType, json(QJsonValue(), fault.code, fault.error));
    else if (fault.kind == QLatin1String("404"))
        responder->send(404, "text/plain", "not found");
    else if (fault.kind == QLatin1String("500"))
        responder->send(500, "text/plain", "server error");
    else if (fault.kind == QLatin1String("empty"))
        responder->send(200, jsonType, QByteArray());
    else if (fault.kind == QLatin1String("drop"))
        responder->drop();
    else if (fault.kind == QLatin1String("data")) {
        // The reply's data as the test wrote it, "{base}" standing for this
        // service's address.
        const QString base = QStringLiteral("http://") +
                             QString::fromUtf8(request.headers.value("host", "127.0.0.1"));
        QString text = fault.error;
        text.replace(QStringLiteral("{base}"), base);
        // Wrapping the text as {"d": ...} lets any JSON value, scalars included, be parsed as a
        // document and taken out again.
        const QJsonDocument wrapped = QJsonDocument::fromJson(
            QByteArrayLiteral("{\"d\":") + text.toUtf8() + QByteArrayLiteral("}"));
        responder->send(200, jsonType, json(wrapped.object().value(QStringLiteral("d"))));
    }
    else if (fault.kind == QLatin1String("delay")) {
        // The request and the shared responder are copied into the callback so they outlive
        // handle(); tying the timer to this skips it if the service is gone.
        QTimer::singleShot(fault.ms, this, [this, request, responder] {
            route(request, *responder);
        });
    } else if (fault.kind == QLatin1String("trickle") || fault.kind == QLatin1String("short") ||
               fault.kind == QLatin1String("cutchunked") ||
               fault.kind == QLatin1String("truncated")) {
        // The full answer, streamed files included, is built first so that its length is known
        // before it is broken.
        CapturedAnswer answer;
        route(request, answer);
        sendBroken(fault, answer.status, answer.type, answer.body, responder);
    } else {
        return false;
    }
    return true;
}

void AccountService::sendBroken(const Fault &fault, int status, const QByteArray &type,
                                const QByteArray &body, std::shared_ptr<HttpResponder> responder)
{
    if (fault.kind == QLatin1String("truncated")) {
        // A whole reply by its own account, of the start of the file only.
        responder->send(status, type, body.left(brokenAnswerBytes));
    } else if (fault.kind == QLatin1String("short")) {
        // The whole length announced, the start sent, then the line goes.
        responder->write(httpHead(status, type, body.size()) + body.left(brokenAnswerBytes));
        responder->close();
    } else if (fault.kind == QLatin1String("cutchunked")) {
        // One chunk, then the line goes before the closing chunk.
        const QByteArray piece = body.left(brokenAnswerBytes);
        // The chunk size is hexadecimal, so a 1000-byte piece is announced as 3e8; the zero-length
        // closing chunk never follows.
        responder->write("HTTP/1.1 " + QByteArray::number(status) + " OK\r\nContent-Type: " +
                         type + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                         QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        responder->close();
    } else {
        // The head at once, then one byte every ms milliseconds.
        responder->write(httpHead(status, type, body.size()));
        // The timer belongs to the service and deletes itself once all bytes are out or a write
        // fails, closing the connection either way.
        auto *timer = new QTimer(this);
        // The count is shared because the callback runs once per tick long after this function
        // returns.
        auto sent = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, timer, [timer, sent, body, responder] {
            if (*sent >= body.size() || !responder->write(body.mid(*sent, 1))) {
                responder->close();
                timer->deleteLater();
                return;
            }
            ++*sent;
        });
        // An interval of at least 1 ms, so ms 0 still trickles.
        timer->start(qMax(1, fault.ms));
    }
}

bool AccountService::control(const HttpRequest &request, HttpResponder &responder)
{
    const QString path = request.path;
    if (path == QLatin1String("/_dev/fault")) {
        // A new fault for the same path replaces the old one; missing numbers read as 0.
        const auto fields = form(request.body);
        Fault fault;
        fault.kind = fields.value(QStringLiteral("kind"));
        fault.code = fields.value(QStringLiteral("code")).toInt();
        fault.error = fields.value(QStringLiteral("error"));
        fault.ms = fields.value(QStringLiteral("ms")).toInt();
        faults.insert(fields.value(QStringLiteral("path")), fault);
    } else if (path == QLatin1String("/_dev/reset")) {
        // Only faults and the request log are reset; tokens, catalogue, uploads and feedback stay.
        faults.clear();
        requestLog = QJsonArray();
    } else if (path == QLatin1String("/_dev/expire")) {
        // Forgets every token on disk as well, so each signed-in request afterwards gets code
        // 1000.
        tokens.clear();
        saveTokens();
    } else if (path == QLatin1String("/_dev/catalogue")) {
        if (!useCatalogue(form(request.body).value(QStringLiteral("name")))) {
            responder.send(400, "text/plain", "unknown catalogue");
            return true;
        }
    } else if (path == QLatin1String("/_dev/resource")) {
        if (!addResource(form(request.body))) {
            responder.send(400, "text/plain", "bad resource");
            return true;
        }
    } else if (path == QLatin1String("/_dev/version")) {
        const QString version = form(request.body).value(QStringLiteral("version"));
        if (version.isEmpty()) {
            responder.send(400, "text/plain", "no version");
            return true;
        }
        appVersion = version;
    } else if (path == QLatin1String("/_dev/requests")) {
        responder.send(200, jsonType, QJsonDocument(requestLog).toJson());
        return true;
    } else if (path == QLatin1String("/_dev/feedback")) {
        responder.send(200, jsonType, QJsonDocument(feedback).toJson());
        return true;
    } else {
        // Any other /_dev/ path is left to route(), which answers it with 404.
        return false;
    }
    // Each successful change gets the plain success envelope.
    responder.send(200, jsonType, json(QJsonValue()));
    return true;
}

void AccountService::route(const HttpRequest &request, HttpResponder &responder)
{
    const QString path = request.path;
    const QString base = QStringLiteral("http://") +
                         QString::fromUtf8(request.headers.value("host", "127.0.0.1"));
    const QString headerToken = QString::fromUtf8(request.headers.value("token"));
    const bool post = request.method == "POST";
    auto reply = [&responder](const QJsonValue &data) { responder.send(200, jsonType, json(data)); };
    auto expired = [&responder] {
        responder.send(200, jsonType, json(QJsonValue(), 1000, QStringLiteral("登录已失效")));
    };

    // The order of these checks matters: control, files and pages come before the token checks and
    // need none.
    if (path.startsWith(QLatin1String("/_dev/")) && control(request, responder))
        return;
    if (path.startsWith(QLatin1String("/media/"))) {
        // Seven is the length of both "/media/" and "/pages/", leaving the bare name.
        serveFile(path.mid(7), responder);
        return;
    }
    if (path.startsWith(QLatin1String("/pages/"))) {
        servePage(path.mid(7), base, responder);
        return;
    }
    if (path == QLatin1String("/bench/blob")) {
        // Generated bytes of any size, for download measurements.
        const qint64 size = request.query.value(QStringLiteral("size")).toLongLong();
        auto sent = std::make_shared<qint64>(0);
        responder.stream("application/octet-stream", size, [size, sent](qint64 max) {
            // For 2.5 MiB in 1-MiB pieces this yields 1 MiB, 1 MiB, 0.5 MiB, then an empty piece
            // that ends the stream.
            const qint64 n = qMin(max, size - *sent);
            *sent += n;
            return QByteArray(int(n), 'x');
        });
        return;
    }
    if (path == QLatin1String("/screen/app/login")) {
        // The sign-in screen's data needs no token and leaves out the fields only main adds.
        reply(appData(base, false));
        return;
    }
    if (path == QLatin1String("/screen/app/status")) {
        // This path takes its token from the query, unlike the others, which read the token
        // header.
        if (validToken(request.query.value(QStringLiteral("token"))))
            reply(QJsonObject{{QStringLiteral("status"), 1}});
        else
            expired();
        return;
    }
    if (path == QLatin1String("/screen/public/login") && post) {
        const auto fields = form(request.body);
        // The demo shop, and a second shop for switching accounts.
        struct Shop {
            const char *phone, *password, *name, *logo;
            int id;
        };
        static const Shop shops[] = {
            {demoAccount, demoPassword, "演示门店", "/media/shop-logo.png", 1024},
            {secondAccount, secondPassword, "第二门店", "/media/logo.png", 2048}};
        const QString phone = fields.value(QStringLiteral("phone"));
        const QString password = fields.value(QStringLiteral("password"));
        // Phone and password must both match exactly; each successful login issues a new token and
        // keeps the older ones valid.
        for (const Shop &shop : shops) {
            if (phone != QLatin1String(shop.phone) || password != QLatin1String(shop.password))
                continue;
            reply(QJsonObject{
                {QStringLiteral("shop_id"), shop.id},
                {QStringLiteral("shop_code"), QStringLiteral("CV-%1").arg(shop.id)},
                {QStringLiteral("shop_name"), QString::fromUtf8(shop.name)},
                {QStringLiteral("shop_logo"), base + QLatin1String(shop.logo)},
                {QStringLiteral("url"), base + QStringLiteral("/pages/account.html")},
                {QStringLiteral("phone"), phone},
                {QStringLiteral("token"), issueToken()}});
            return;
        }
        // Wrong credentials and a non-POST request differ: the first gets code 1001 here, the
        // second falls through to 404.
        responder.send(200, jsonType, json(QJsonValue(), 1001, QStringLiteral("账号或密码错误")));
        return;
    }
    if (path == QLatin1String("/screen/feedback") && post) {
        if (!validToken(headerToken))
            return expired();
        // Stored as the fields of the multipart form for /_dev/feedback to return.
        feedback.append(multipartFields(request.headers.value("content-type"), request.body));
        reply(QJsonValue());
        return;
    }

    // Everything below needs a signed-in account.
    static const QStringList signedIn{
        QStringLiteral("/screen/app/main"), QStringLiteral("/screen/config/app"),
        QStringLiteral("/screen/resource-cate/list"), QStringLiteral("/screen/resource/list"),
        QStringLiteral("/screen/resource-url/list"), QStringLiteral("/screen/game")};
    // Unknown paths get 404 before the token check, so a bad token on an unknown path never yields
    // code 1000.
    if (!signedIn.contains(path)) {
        responder.send(404, "text/plain", "not found");
        return;
    }
    if (!validToken(headerToken))
        return expired();

    if (path == QLatin1String("/screen/app/main")) {
        reply(appData(base, true));
    } else if (path == QLatin1String("/screen/config/app")) {
        // Only POST changes the choice; a form without screenThemeSet keeps the current one.
        if (post)
            screenTheme = form(request.body).value(QStringLiteral("screenThemeSet"), screenTheme);
        QJsonArray options;
        const char *const themes[][2] = {
            {"standard", "标准"}, {"festival", "节日"}, {"night", "夜间"}, {"simple", "简约"}};
        // Each option is true only when its key equals the stored choice.
        for (const auto &theme : themes)
            options.append(QJsonObject{{QStringLiteral("title"), QString::fromUtf8(theme[1])},
                                       {QStringLiteral("key"), QLatin1String(theme[0])},
                                       {QStringLiteral("value"),
                                        screenTheme == QLatin1String(theme[0])}});
        reply(QJsonObject{{QStringLiteral("screenTheme"), options}});
    } else if (path == QLatin1String("/screen/resource-cate/list")) {
        QJsonArray list;
        for (const Category &category : qAsConst(categoryList))
            list.append(QJsonObject{{QStringLiteral("id"), category.id},
                                    {QStringLiteral("name"), category.name},
                                    {QStringLiteral("is_share"), category.id == 2 ? 1 : 0}});
        reply(list);
    } else if (path == QLatin1String("/screen/resource/list")) {
        reply(resources(base));
    } else if (path == QLatin1String("/screen/resource-url/list")) {
        reply(QJsonArray{
            QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("时钟")},
                        {QStringLiteral("link"), base + QStringLiteral("/pages/clock.html")}},
            QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("name"), QStringLiteral("欢迎屏")},
                        {QStringLiteral("link"), base + QStringLiteral("/pages/welcome.html")}}});
    } else if (path == QLatin1String("/screen/game")) {
        reply(QJsonValue());
    }
}

QJsonObject AccountService::appData(const QString &base, bool main) const
{
    QJsonObject data{
        {QStringLiteral("app_name"), QStringLiteral("Corvane")},
        {QStringLiteral("app_logo"), base + QStringLiteral("/media/logo.png")},
        {QStringLiteral("register_link"), base + QStringLiteral("/pages/register.html")},
        {QStringLiteral("getpass_link"), base + QStringLiteral("/pages/getpass.html")},
        {QStringLiteral("copyright_link"), base + QStringLiteral("/pages/agreement.html")},
        {QStringLiteral("admin_link"), base + QStringLiteral("/pages/admin.html")},
        {QStringLiteral("image_list"),
         QJsonArray{base + QStringLiteral("/media/banner1.jpg"),
                    base + QStringLiteral("/media/banner2.jpg")}},
        {QStringLiteral("upload_limit"), 500},
        {QStringLiteral("service_phone"), QStringLiteral("400-800-1234")},
        {QStringLiteral("service_link"),
         link(QStringLiteral("联系客服"), base + QStringLiteral("/pages/service.html"), 420, 520)}};
    // The sign-in screen gets only the common part; main adds version, navigation, games and help.
    if (!main)
        return data;
    data.insert(QStringLiteral("copyright"), QStringLiteral("© 2026 Corvane 演示服务"));
    data.insert(QStringLiteral("app_version"), appVersion);
    QJsonObject schedule = link(QStringLiteral("节目单"), base + QStringLiteral("/pages/schedule.html"), 800, 600);
    schedule.insert(QStringLiteral("icon"), base + QStringLiteral("/media/icon.png"));
    schedule.insert(QStringLiteral("icon_hover"), base + QStringLiteral("/media/icon-hover.png"));
    QJsonObject manual = link(QStringLiteral("使用手册"), base + QStringLiteral("/pages/manual.html"), 900, 640);
    // The manual differs from the other links only by its jump flag.
    manual.insert(QStringLiteral("jump"), false);
    data.insert(QStringLiteral("navbar_list"), QJsonArray{schedule});
    data.insert(QStringLiteral("game_list"),
                QJsonArray{QJsonObject{{QStringLiteral("game_code"), QStringLiteral("lucky-draw")},
                                       {QStringLiteral("game_name"), QStringLiteral("幸运抽奖")},
                                       {QStringLiteral("icon"), base + QStringLiteral("/media/icon.png")}}});
    data.insert(QStringLiteral("helper_list"), QJsonArray{manual});
    return data;
}

QJsonArray AccountService::resources(const QString &base) const
{
    QJsonArray list;
    // Ids follow list order starting at 1, so they are positions, not stable keys.
    int id = 1;
    for (const Resource &item : resourceList) {
        QJsonObject info;
        // Only videos carry a length, written with one decimal, such as "12.0".
        if (item.video)
            info.insert(QStringLiteral("time"), QString::number(item.seconds, 'f', 1));
        list.append(QJsonObject{
            {QStringLiteral("id"), id++},
            {QStringLiteral("cat_id"), item.category},
            {QStringLiteral("type"), item.video ? 1 : 2},
            {QStringLiteral("file_info"), info},
            {QStringLiteral("link"), base + QStringLiteral("/media/") + item.file},
            {QStringLiteral("file_name"), item.title},
            {QStringLiteral("size"), QFileInfo(filePath(item.file)).size()},
            {QStringLiteral("file_extension"), item.file.section(QLatin1Char('.'), -1)}});
    }
    return list;
}

void AccountService::serveFile(const QString &name, HttpResponder &responder)
{
    // Held by a shared pointer so the stream's producer keeps the file open until the last read.
    auto file = std::make_shared<QFile>(filePath(name));
    // A name with a slash is refused outright, so only direct entries of the two folders are
    // served.
    if (name.contains(QLatin1Char('/')) || !file->open(QIODevice::ReadOnly)) {
        responder.send(404, "text/plain", "not found");
        return;
    }
    const QString suffix = name.section(QLatin1Char('.'), -1);
    // Anything other than mp4 or png is sent as JPEG.
    const QByteArray type = suffix == QLatin1String("mp4")   ? "video/mp4"
                            : suffix == QLatin1String("png") ? "image/png"
                                                             : "image/jpeg";
    responder.stream(type, file->size(), [file](qint64 max) { return file->read(max); });
}
