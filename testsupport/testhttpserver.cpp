/*
 * Serves HTTP on the loopback address. One thread polls and accepts, and each connection gets a
 * worker thread that reads one request, records it, answers from the route table or with 404, and
 * closes. The mutex guards the routes, the recorded requests and the worker list; the destructor
 * takes over that list and joins it after the acceptor has stopped.
 */
#include "testhttpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

TestHttpServer::TestHttpServer(int port)
{
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (bind(listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
        listen(listenFd, 64) != 0)
        throw std::runtime_error("test HTTP server cannot listen on 127.0.0.1");
    socklen_t len = sizeof(addr);
    // With port 0 the kernel picks a free port; getsockname reads it back for url() and port().
    getsockname(listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    boundPort = ntohs(addr.sin_port);
    acceptor = std::thread([this]() { acceptLoop(); });
}

TestHttpServer::~TestHttpServer()
{
    // Setting stopping and closing the listening socket end the acceptor's loop within one 100 ms
    // poll. Workers are joined only after the acceptor, so none is added while the list is swapped
    // out.
    stopping = true;
    shutdown(listenFd, SHUT_RDWR);
    close(listenFd);
    acceptor.join();
    std::vector<std::thread> pending;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending.swap(workers);
    }
    for (std::thread &t : pending)
        t.join();
}

std::string TestHttpServer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(boundPort) + path;
}

void TestHttpServer::route(const std::string &path, Response response)
{
    // Wraps the fixed response in a handler that returns it for every request.
    route(path, [response](const Request &) { return response; });
}

void TestHttpServer::route(const std::string &path, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    routes[path] = std::move(handler);
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
}

int TestHttpServer::requestCount(const std::string &path) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(std::count_if(seen.begin(), seen.end(),
                             [&](const Request &r) { return r.path == path; }));
}

void TestHttpServer::acceptLoop()
{
    while (!stopping) {
        pollfd pfd{listenFd, POLLIN, 0};
        // The 100 ms timeout lets the loop see stopping even when no client connects.
        if (poll(&pfd, 1, 100) <= 0)
            continue;
        const int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> lock(mutex);
        workers.emplace_back([this, client]() { serve(client); });
    }
}

namespace {

const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

void TestHttpServer::serve(int client)
{
    std::string data;
    char buffer[8192];
    size_t headerEnd = std::string::npos;
    // Reads until the blank line that ends the headers; a connection closed or failed before that
    // is dropped with no response and no record.
    while (headerEnd == std::string::npos) {
        const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            close(client);
            return;
        }
        data.append(buffer, size_t(n));
        headerEnd = data.find("\r\n\r\n");
    }

    Request request;
    std::istringstream head(data.substr(0, headerEnd));
    std::string line;
    std::getline(head, line);
    std::istringstream first(line);
    first >> request.method >> request.path;
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Header names are lower-cased and leading spaces of values dropped, so "Content-Length:
        // 12" is stored as content-length = 12; a later duplicate replaces an earlier one.
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        size_t start = colon + 1;
        while (start < line.size() && line[start] == ' ')
            ++start;
        request.headers[name] = line.substr(start);
    }
    // Body bytes that arrived with the headers come first; more are read until Content-Length is
    // reached or the peer stops sending.
    request.body = data.substr(headerEnd + 4);
    const auto length = request.headers.find("content-length");
    const size_t wanted = length == request.headers.end() ? 0 : std::stoul(length->second);
    while (request.body.size() < wanted) {
        const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        request.body.append(buffer, size_t(n));
    }

    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(request);
        const std::string path = request.path.substr(0, request.path.find('?'));
        // An exact match including the query wins; otherwise the path without its query is tried,
        // so "/a?x=1" falls back to the route "/a".
        auto it = routes.find(request.path);
        if (it == routes.end())
            it = routes.find(path);
        if (it != routes.end())
            handler = it->second;
    }
    Response response;
    if (handler) {
        // The handler runs outside the lock, so it may call route() or requests() itself.
        response = handler(request);
    } else {
        response.status = 404;
        response.body = "<html><body>not found</body></html>";
    }

    std::ostringstream out;
    out << "HTTP/1.1 " << response.status << " " << reason(response.status) << "\r\n"
        << "Content-Type: " << response.contentType << "\r\n"
        << "Content-Length: " << response.body.size() << "\r\n"
        << "Connection: close\r\n";
    for (const auto &header : response.headers)
        out << header.first << ": " << header.second << "\r\n";
    out << "\r\n" << response.body;
    const std::string bytes = out.str();
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    // Half-closing marks the end of the response, in line with the Connection: close header.
    shutdown(client, SHUT_WR);
    close(client);
}
