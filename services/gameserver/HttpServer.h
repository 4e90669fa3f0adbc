#pragma once
// The game server's HTTP/1.1 front: an event loop per thread (Boost.Beast on Asio) that holds
// many idle keep-alive connections cheaply and enforces the limits every request must meet:
// a deadline from a request's first byte to the end of its body, a cap on the header and on the
// body whatever the transfer coding, no compressed bodies, and a cap on open connections. Each
// refusal gets its own status and counter. What a request means is the handler's business.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace gameserver {

// One request as the handler sees it. The texts point into the connection's own buffers and
// are valid only until the handler returns: copy what is needed later.
struct HttpRequest {
    std::string_view method;  // "GET", "POST", ...
    std::string_view path;    // the target without its query
    std::string_view body;
    std::string_view peer;  // the client's address
    bool peerIsLoopback = false;
};

struct HttpReply {
    int status = 200;
    std::string_view contentType = "application/json";  // a text that outlives the reply
    std::string body;
};

// Answers one request, once, from any thread. Cheap to copy; a copy that is never called
// leaves its connection waiting until the server stops.
class ReplyFn {
  public:
    struct Sink {
        virtual ~Sink() = default;
        virtual void Deliver(HttpReply reply) = 0;
    };
    ReplyFn() = default;
    explicit ReplyFn(std::shared_ptr<Sink> sink) : sink_(std::move(sink)) {}
    void operator()(HttpReply reply) const {
        if (sink_) sink_->Deliver(std::move(reply));
    }

  private:
    std::shared_ptr<Sink> sink_;
};

using HttpHandler = std::function<void(HttpRequest&&, ReplyFn)>;

struct HttpLimits {
    int threads = 2;
    // Each event-loop thread keeps to one of the cores the process may use (as nginx's
    // worker_cpu_affinity does), when there are at least as many cores as threads.
    bool pinThreads = false;
    int maxConnections = 15000;
    std::chrono::milliseconds idleTimeout{30000};      // waiting for a request's first byte
    std::chrono::milliseconds requestDeadline{10000};  // first byte to the end of the body
    std::size_t maxHeaderBytes = 8 * 1024;
    std::size_t maxBodyBytes = 64 * 1024;
};

struct HttpCounters {
    std::atomic<std::int64_t> openConnections{0};
    std::atomic<std::uint64_t> acceptedConnections{0};
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> overConnectionCap{0};  // 503
    std::atomic<std::uint64_t> deadlineExpired{0};    // 408
    std::atomic<std::uint64_t> bodyTooLarge{0};       // 413
    std::atomic<std::uint64_t> compressedBody{0};     // 415
    std::atomic<std::uint64_t> headerTooLarge{0};     // 431
    std::atomic<std::uint64_t> malformed{0};          // 400
};

class HttpServer {
  public:
    HttpServer(HttpLimits limits, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port (0 = any free port) and starts the event-loop threads; the bound port,
    // or -1 when the address cannot be bound.
    int Start(const std::string& host, int port);
    // Stops accepting, lets every request already begun finish and be answered (up to grace),
    // closes idle connections, and joins the threads. Safe to call twice.
    void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));
    bool Running() const;

    const HttpCounters& Counters() const { return counters_; }

  private:
    struct Impl;
    HttpLimits limits_;
    HttpHandler handler_;
    HttpCounters counters_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gameserver
