#pragma once

// The development account service for a test: started on a free port of
// 127.0.0.1 with data of its own (the sample media are shared between
// tests), stopped with the test. Needs a Qt application object.

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class DevService {
public:
    DevService();
    ~DevService();

    bool started() const { return port != 0; }
    // "http://127.0.0.1:<port>" + path
    QString url(const QString &path = QString()) const;

    // Makes path answer with a fault: "notjson", "notobject", "code" (with
    // code and error), "404", "500", "delay" (ms, then the normal answer),
    // "drop", "empty", "trickle" (the normal answer one byte every ms),
    // "short" (full length announced, 1000 bytes sent, then closed) or
    // "cutchunked" (chunked, closed after 1000 bytes without the last chunk).
    // "truncated" (a whole reply of the first 1000 bytes, announced so).
    void fault(const QString &path, const QString &kind, int code = 0,
               const QString &error = QString(), int ms = 0);
    // Makes path answer with code 0 and json (JSON text) as its data;
    // "{base}" in it stands for the service's address.
    void answer(const QString &path, const QString &json);
    // The account's categories and files from now on: "demo" (as started)
    // or "wide" (categories -1 "全部" for every file, then 65 "庆典", 321
    // "年会" and 300 "户外", two sample
    // files each; titles "New Year Opening", "Stage (2)" in 65, "Renewal
    // Wedding", "newlywed flowers" in 321, "NEWS Scenery", "Sunrise" in 300).
    void useCatalogue(const QString &name);
    // Adds file (served at /media/<file> with these bytes) to the end of the
    // account's file list.
    void addResource(const QString &file, const QString &title, int categoryId,
                     const QByteArray &bytes);
    // Forgets every login.
    void expireTokens();
    // Signs in with the demo account; returns the token.
    QString login();
    // The program version the app reply offers from now on ("2.2.0" at
    // start).
    void offerVersion(const QString &version);
    // Requests received so far: {"method", "target", "headers", "body" (Base64)}.
    QJsonArray requests();
    int requestCount(const QString &target);
    // Feedback received so far: one object per submission, its parts by
    // name; a file part is {"filename", "data" (Base64)}.
    QJsonArray feedback();

    static const char *const demoAccount;
    static const char *const demoPassword;
    // A second shop ("第二门店"), for switching accounts.
    static const char *const secondAccount;
    static const char *const secondPassword;

private:
    QByteArray call(const QByteArray &method, const QString &path, const QByteArray &body);

    QTemporaryDir data;
    QProcess process;
    quint16 port = 0;
};

// A blocking request for tests (runs a local event loop); returns the body.
QByteArray fetch(const QByteArray &method, const QString &url, const QByteArray &body = {},
                 int *status = nullptr);
