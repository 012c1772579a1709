#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the development service: one
// request per connection, answered by a handler with a whole body or a
// stream produced piece by piece (large files never sit in memory).

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

struct HttpRequest {
    QByteArray method;
    QByteArray target; // path with query
    QString path;      // decoded path without query
    QMap<QString, QString> query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class HttpResponder {
public:
    virtual ~HttpResponder() = default;
    // Sends a complete response.
    virtual void send(int status, const QByteArray &contentType, const QByteArray &body) = 0;
    // Sends headers, then asks produce(max) for pieces until it returns an
    // empty one.
    virtual void stream(const QByteArray &contentType, qint64 length,
                        std::function<QByteArray(qint64 max)> produce) = 0;
    // Closes the connection without any answer.
    virtual void drop() = 0;
    // Raw bytes on the connection (for answers that break the rules);
    // false once the connection is gone.
    virtual bool write(const QByteArray &bytes) = 0;
    // Closes the connection once what was written has gone out.
    virtual void close() = 0;
};

// The status line and headers of an answer with a Content-Length.
QByteArray httpHead(int status, const QByteArray &contentType, qint64 length);

class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const HttpRequest &, std::shared_ptr<HttpResponder>)>;

    HttpServer(Handler handler, QObject *parent = nullptr);
    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, or 0.
    quint16 listen(quint16 port);

private:
    void accept();
    QTcpServer *server;
    Handler handler;
};
