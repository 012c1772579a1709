#pragma once

// The development account service: every endpoint the program calls, a
// demo account, sample materials, and faults that tests switch on per path.
//
// Control endpoints for tests (not part of the real service):
//   POST /_dev/fault   form: path, kind (notjson | notobject | code | 404 |
//                      500 | delay | drop | empty | trickle | short |
//                      cutchunked | truncated | data), code, error, ms
//                      trickle: the answer one byte every ms milliseconds;
//                      short: its full length announced, 1000 bytes sent;
//                      cutchunked: sent chunked, closed after 1000 bytes
//                      without the final chunk;
//                      truncated: a whole reply of the first 1000 bytes
//                      (its length announced as 1000);
//                      data: code 0 with error (JSON text, "{base}" for
//                      the service's address) as the reply's data
//   POST /_dev/reset   clears faults and the request log
//   POST /_dev/expire  forgets every issued token
//   GET  /_dev/requests the requests received so far (JSON)
//   GET  /_dev/feedback the feedback submissions received so far (JSON: the
//                      parts by name; a file part as {filename, data
//                      (Base64)})
//   POST /_dev/catalogue form: name ("demo" | "wide"); the categories and
//                      files the account offers from now on ("wide": ids 65,
//                      321 and 300, which share low bits)
//   POST /_dev/resource form: file, title, cat_id, data (Base64); adds a file
//                      to the end of the account's file list
//   POST /_dev/version form: version; the program version the app reply
//                      offers from now on ("2.2.0" at start)

#include "httpserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

class AccountService : public QObject {
    Q_OBJECT

public:
    static const char *const demoAccount;
    static const char *const demoPassword;
    // A second shop, for switching accounts.
    static const char *const secondAccount;
    static const char *const secondPassword;

    AccountService(const QString &dataFolder, const QString &mediaFolder,
                   QObject *parent = nullptr);
    // "demo" (the default) or "wide"; false for an unknown name.
    bool useCatalogue(const QString &name);
    void handle(const HttpRequest &request, std::shared_ptr<HttpResponder> responder);

private:
    struct Category {
        int id;
        QString name;
    };
    struct Resource {
        QString file; // in the media folder, or added at run time
        QString title;
        int category;
        bool video;
        double seconds;
    };

    struct Fault {
        QString kind;
        int code = 0;
        QString error;
        int ms = 0;
    };

    void route(const HttpRequest &request, HttpResponder &responder);
    bool control(const HttpRequest &request, HttpResponder &responder);
    bool applyFault(const Fault &fault, const HttpRequest &request,
                    std::shared_ptr<HttpResponder> responder);
    void sendBroken(const Fault &fault, int status, const QByteArray &type,
                    const QByteArray &body, std::shared_ptr<HttpResponder> responder);
    bool validToken(const QString &token) const;
    QString issueToken();
    void saveTokens() const;

    QJsonObject appData(const QString &base, bool main) const;
    QJsonArray resources(const QString &base) const;
    void serveFile(const QString &name, HttpResponder &responder);
    // Where a file of the list is kept.
    QString filePath(const QString &name) const;
    bool addResource(const QMap<QString, QString> &fields);
    void servePage(const QString &name, const QString &base, HttpResponder &responder);

    QString folder;
    QString mediaFolder;
    QString addedFolder; // files added at run time
    QList<Category> categoryList;
    QList<Resource> resourceList;
    QSet<QString> tokens;
    QMap<QString, Fault> faults;
    QJsonArray requestLog;
    QJsonArray feedback;
    QString screenTheme = QStringLiteral("standard");
    QString appVersion = QStringLiteral("2.2.0");
};
