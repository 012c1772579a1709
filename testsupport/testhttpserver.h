#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests: fixed routes, every
// request recorded. Each connection gets its own thread and is closed after
// one response.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestHttpServer {
public:
    struct Request {
        std::string method;
        std::string path; // with the query
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
    };
    struct Response {
        int status = 200;
        std::string contentType = "text/html; charset=utf-8";
        std::string body;
        std::map<std::string, std::string> headers;
    };
    using Handler = std::function<Response(const Request &)>;

    // On the given port of 127.0.0.1; 0 takes a free one.
    explicit TestHttpServer(int port = 0);
    ~TestHttpServer();

    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    // "http://127.0.0.1:<port>" + path
    std::string url(const std::string &path = "/") const;
    int port() const { return boundPort; }

    void route(const std::string &path, Response response);
    void route(const std::string &path, Handler handler);

    std::vector<Request> requests() const;
    int requestCount(const std::string &path) const;

private:
    void acceptLoop();
    void serve(int client);

    int listenFd = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    mutable std::mutex mutex;
    std::map<std::string, Handler> routes;
    std::vector<Request> seen;
    std::vector<std::thread> workers;
};
