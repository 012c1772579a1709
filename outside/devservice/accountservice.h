#pragma once

// The development account service: every endpoint the program calls, a
// demo account, sample materials, and faults that tests switch on per path.
//
// Control endpoints for tests (not part of the real service):
//   POST /_dev/fault   form: path, kind (notjson | notobject | code | 404 |
//                      500 | delay | drop | empty | trickle | short |
//                      cutchunked), code, error, ms
//                      trickle: the answer one byte every ms milliseconds;
//                      short: its full length announced, 1000 bytes sent;
//                      cutchunked: sent chunked, closed after 1000 bytes
//                      without the final chunk
//   POST /_dev/reset   clears faults and the request log
//   POST /_dev/expire  forgets every issued token
//   GET  /_dev/requests the requests received so far (JSON)
//   GET  /_dev/feedback the feedback submissions received so far (JSON)

#include "httpserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

class AccountService : public QObject {
    Q_OBJECT

public:
    static const char *const demoAccount;
    static const char *const demoPassword;

    AccountService(const QString &dataFolder, const QString &mediaFolder,
                   QObject *parent = nullptr);
    void handle(const HttpRequest &request, std::shared_ptr<HttpResponder> responder);

private:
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
    void servePage(const QString &name, const QString &base, HttpResponder &responder);

    QString folder;
    QString mediaFolder;
    QSet<QString> tokens;
    QMap<QString, Fault> faults;
    QJsonArray requestLog;
    QJsonArray feedback;
    QString screenTheme = QStringLiteral("standard");
};
