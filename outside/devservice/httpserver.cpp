/*
 * A minimal HTTP/1.1 server on localhost. For each connection, accept buffers incoming bytes until
 * parse finds the complete head and a body as long as Content-Length says, then passes one
 * HttpRequest and a SocketResponder to the handler. The responder sends a whole reply, streams a
 * body in pieces, or writes raw bytes. Each connection serves one request, and each socket deletes
 * itself once disconnected.
 */
#include "httpserver.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Other codes get a generic reason phrase; the numeric status is still sent.
    default: return "Status";
    }
}

} // namespace

QByteArray httpHead(int status, const QByteArray &contentType, qint64 length)
{
    // The length is written as given and is not checked against what is sent afterwards.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
           "\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
           QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
}

namespace {

class SocketResponder : public HttpResponder {
public:
    explicit SocketResponder(QTcpSocket *socket) : socket(socket) {}

    void send(int status, const QByteArray &contentType, const QByteArray &body) override
    {
        if (!socket)
            return;
        socket->write(httpHead(status, contentType, body.size()) + body);
        // disconnectFromHost closes only after pending writes flush, so the body is not cut off.
        socket->disconnectFromHost();
    }

    void stream(const QByteArray &contentType, qint64 length,
                std::function<QByteArray(qint64)> produce) override
    {
        if (!socket)
            return;
        socket->write(httpHead(200, contentType, length));
        // Through the QPointer the lambda does nothing once the socket has been deleted
        // mid-stream.
        QPointer<QTcpSocket> s = socket;
        auto more = [s, produce] {
            if (!s)
                return;
            // Keeps at most about 4 MiB queued, refilled on each bytesWritten. With 3.5 MiB
            // queued, one more 1 MiB piece brings it to 4.5 MiB and the loop stops.
            while (s->bytesToWrite() < 4 * 1024 * 1024) {
                const QByteArray piece = produce(1024 * 1024);
                if (piece.isEmpty()) {
                    s->disconnectFromHost();
                    // An empty piece ends the body; disconnecting bytesWritten stops further calls
                    // to produce.
                    QObject::disconnect(s, &QTcpSocket::bytesWritten, nullptr, nullptr);
                    return;
                }
                s->write(piece);
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    void drop() override
    {
        if (socket)
            socket->abort();
    }

    bool write(const QByteArray &bytes) override
    {
        // Returns false once the peer is gone, so a caller writing in steps can stop.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return false;
        socket->write(bytes);
        return true;
    }

    void close() override
    {
        if (socket)
            socket->disconnectFromHost();
    }

private:
    QPointer<QTcpSocket> socket;
};

// Parses what has arrived; true once the whole request is there.
bool parse(const QByteArray &data, HttpRequest &request)
{
    const int end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.headers.clear();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Skips lines without a header name; names are lowercased for lookup.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // A missing or unreadable Content-Length gives 0, so the request completes with the head.
    const qint64 length = request.headers.value("content-length").toLongLong();
    // If the head ends at 100, the body starts at 104; with length 50 the request is complete at
    // 154 bytes.
    if (data.size() - (end + 4) < length)
        return false;
    request.body = data.mid(end + 4, int(length));
    const QUrl url(QString::fromUtf8(request.target));
    request.path = url.path(QUrl::FullyDecoded);
    request.query.clear();
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        request.query.insert(item.first, item.second);
    return true;
}

} // namespace

HttpServer::HttpServer(Handler handler, QObject *parent)
    : QObject(parent), server(new QTcpServer(this)), handler(std::move(handler))
{
    connect(server, &QTcpServer::newConnection, this, &HttpServer::accept);
}

quint16 HttpServer::listen(quint16 port)
{
    // Port 0 lets the system choose; returns the bound port, or 0 on failure.
    return server->listen(QHostAddress::LocalHost, port) ? server->serverPort() : 0;
}

void HttpServer::accept()
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        auto handled = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, handled] {
            buffer->append(socket->readAll());
            HttpRequest request;
            // Each readyRead reparses the whole buffer, and once handled is set, later bytes are
            // ignored.
            if (*handled || !parse(*buffer, request))
                return;
            *handled = true;
            handler(request, std::make_shared<SocketResponder>(socket));
        });
    }
}
