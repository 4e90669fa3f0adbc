#include "services/gameserver/HttpServer.h"

#include <utility>  // Boost 1.74 Asio uses std::exchange without including it

#include <algorithm>
#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

namespace gameserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

const char* Reason(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Unknown";
    }
}

// One refusal reply, small and final.
HttpReply Refusal(int status) {
    return {status, "text/plain", std::string(Reason(status)) + "\n"};
}

void Format(const HttpReply& r, bool keepAlive, bool http10, std::string* out) {
    out->clear();
    out->reserve(96 + r.body.size());
    out->append("HTTP/1.1 ");
    out->append(std::to_string(r.status));
    out->push_back(' ');
    out->append(Reason(r.status));
    out->append("\r\nContent-Type: ");
    out->append(r.contentType);
    out->append("\r\nContent-Length: ");
    out->append(std::to_string(r.body.size()));
    if (!keepAlive) {
        out->append("\r\nConnection: close");
    } else if (http10) {
        out->append("\r\nConnection: keep-alive");
    }
    out->append("\r\n\r\n");
    out->append(r.body);
}

// Reads one request with no allocation of its own: the method, target and body go into the
// connection's buffers (kept from request to request), and of the header fields only those the
// server acts on are looked at. Limits, chunked decoding and keep-alive are Beast's.
class RequestParser : public http::basic_parser<true> {
  public:
    RequestParser(std::string& method, std::string& target, std::string& body)
        : method_(method), target_(target), body_(body) {}

    int version = 11;
    bool compressed = false;      // a Content-Encoding other than identity
    bool expectContinue = false;  // "Expect: 100-continue"

  private:
    void on_request_impl(http::verb, beast::string_view method, beast::string_view target,
                         int version, beast::error_code&) override {
        method_.assign(method.data(), method.size());
        target_.assign(target.data(), target.size());
        this->version = version;
        body_.clear();
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code&) override {}
    void on_field_impl(http::field name, beast::string_view, beast::string_view value,
                       beast::error_code&) override {
        if (name == http::field::content_encoding && !beast::iequals(value, "identity")) {
            compressed = true;
        } else if (name == http::field::expect && beast::iequals(value, "100-continue")) {
            expectContinue = true;
        }
    }
    void on_header_impl(beast::error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>& length,
                           beast::error_code&) override {
        // The length is within the body limit by now.
        if (length) body_.reserve(static_cast<std::size_t>(*length));
    }
    std::size_t on_body_impl(beast::string_view data, beast::error_code&) override {
        body_.append(data.data(), data.size());
        return data.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view data,
                                   beast::error_code&) override {
        body_.append(data.data(), data.size());
        return data.size();
    }
    void on_finish_impl(beast::error_code&) override {}

    std::string& method_;
    std::string& target_;
    std::string& body_;
};

}  // namespace

struct HttpServer::Impl {
    struct Worker;
    class Session;

    Impl(HttpServer& owner) : owner(owner) {}

    HttpServer& owner;
    std::vector<std::unique_ptr<Worker>> workers;
    std::optional<tcp::acceptor> acceptor;
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    std::size_t nextWorker = 0;
    Clock::duration tick{};  // how often each worker looks for passed deadlines

    void Accept();
    void Sweep(Worker& worker);
};

struct HttpServer::Impl::Worker {
    asio::io_context io{1};
    asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
    asio::steady_timer sweep{io};
    std::thread thread;
    std::unordered_set<Session*> sessions;  // touched only on this worker's thread
    std::vector<Session*> expired;          // the sweep's scratch list

    // Replies made on other threads (after a commit) wait here; one wake-up of the loop takes
    // every reply that arrived meanwhile.
    std::mutex mailboxMutex;
    std::vector<std::pair<std::shared_ptr<Session>, HttpReply>> mailbox;
    std::vector<std::pair<std::shared_ptr<Session>, HttpReply>> delivering;

    void Post(std::shared_ptr<Session> session, HttpReply reply);
    void DeliverMail();
};

class HttpServer::Impl::Session : public ReplyFn::Sink,
                                  public std::enable_shared_from_this<Session> {
  public:
    Session(Impl& impl, Worker& worker, tcp::socket socket)
        : impl_(impl), worker_(worker), socket_(std::move(socket)) {}

    void Start() {
        worker_.sessions.insert(this);
        beast::error_code ec;
        auto remote = socket_.remote_endpoint(ec);
        if (!ec) {
            peer_ = remote.address().to_string();
            loopback_ = remote.address().is_loopback();
        }
        socket_.set_option(tcp::no_delay(true), ec);
        // Replies are sent straight away when the socket takes them, never waiting on it.
        socket_.non_blocking(true, ec);
        ReadNext();
    }

    // From the worker's thread during shutdown: idle connections close now, busy ones after
    // their reply.
    void CloseIfIdle() {
        if (state_ == State::Idle) Close();
    }
    void Close() {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        expiry_ = Expiry::None;
        beast::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
        worker_.sessions.erase(this);
        impl_.owner.counters_.openConnections.fetch_sub(1);
    }

    bool ExpiredBy(Clock::time_point now) const {
        return expiry_ != Expiry::None && now >= deadline_;
    }
    // The current phase's deadline has passed (from the worker's sweep).
    void Expire() {
        const Expiry what = expiry_;
        expiry_ = Expiry::None;
        if (what == Expiry::Close) return Close();
        if (what == Expiry::Refuse && state_ == State::Reading) {
            timedOut_ = true;
            beast::error_code ec;
            socket_.cancel(ec);  // the pending read ends with operation_aborted
        }
    }

    void Deliver(HttpReply reply) override {
        if (worker_.io.get_executor().running_in_this_thread()) return Write(std::move(reply));
        worker_.Post(shared_from_this(), std::move(reply));
    }

    void Write(HttpReply reply) {
        if (state_ == State::Closed) return;
        if (impl_.stopping.load(std::memory_order_relaxed)) keepAlive_ = false;
        state_ = State::Writing;
        Format(reply, keepAlive_, http10_, &out_);
        // A reply nearly always fits the socket's send buffer: one send, nothing to wait for.
        beast::error_code ec;
        std::size_t sent = socket_.write_some(asio::buffer(out_), ec);
        if (ec && ec != asio::error::would_block && ec != asio::error::try_again) return Close();
        if (ec) sent = 0;
        if (sent == out_.size()) return Written();
        // A reader that never reads its reply must not hold the connection for ever either.
        SetDeadline(Limits().requestDeadline, Expiry::Close);
        asio::async_write(socket_, asio::buffer(out_.data() + sent, out_.size() - sent),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (self->state_ == State::Closed) return;
                              if (ec) return self->Close();
                              self->Written();
                          });
    }

  private:
    enum class State { Idle, Reading, Handling, Writing, Draining, Closed };
    // What happens when the current phase's deadline passes.
    enum class Expiry { None, Close, Refuse };
    const HttpLimits& Limits() const { return impl_.owner.limits_; }
    HttpCounters& Counters() { return impl_.owner.counters_; }

    // Deadlines are checked by the worker's sweep, so a request costs no timer of its own.
    void SetDeadline(std::chrono::milliseconds after, Expiry what) {
        deadline_ = Clock::now() + after;
        expiry_ = what;
    }

    void ReadNext() {
        if (impl_.stopping.load(std::memory_order_relaxed)) return Close();
        state_ = State::Idle;
        parser_.reset();
        if (buffer_.size() > 0) {
            // A pipelined request is waiting; taken from the loop so that a long pipeline does
            // not nest one reply inside another.
            expiry_ = Expiry::None;
            asio::post(worker_.io, [self = shared_from_this()] {
                if (self->state_ == State::Idle) self->Parse();
            });
            return;
        }
        SetDeadline(Limits().idleTimeout, Expiry::Close);
        ReadSome();
    }

    void ReadSome() {
        const std::size_t room = buffer_.max_size() - buffer_.size();
        if (room == 0) return ReadFailed(http::error::header_limit);
        socket_.async_read_some(buffer_.prepare(std::min(kReadChunk, room)),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (self->state_ == State::Closed) return;
                                    self->buffer_.commit(n);
                                    if (ec) return self->ReadFailed(ec);
                                    self->Parse();
                                });
    }

    // Feeds what has arrived to the parser; the whole request usually comes in one read.
    void Parse() {
        if (!parser_) {
            state_ = State::Reading;
            timedOut_ = false;
            parser_.emplace(method_, target_, body_);
            parser_->header_limit(static_cast<std::uint32_t>(Limits().maxHeaderBytes));
            parser_->body_limit(Limits().maxBodyBytes);
            parser_->eager(true);
            SetDeadline(Limits().requestDeadline, Expiry::Refuse);
        }
        beast::error_code ec;
        while (buffer_.size() > 0 && !parser_->is_done()) {
            const bool hadHeader = parser_->is_header_done();
            std::size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_more) {
                ec = {};
                break;
            }
            if (ec) return ReadFailed(ec);
            if (!hadHeader && parser_->is_header_done() && !HeaderAccepted()) return;
            if (used == 0) break;
        }
        if (parser_->is_done()) return OnRequest();
        ReadSome();
    }

    // The header is complete: refuse what cannot be served, and let a client that waits for
    // leave to send its body go on. False when the request has been answered already.
    bool HeaderAccepted() {
        if (parser_->compressed) {
            Counters().compressedBody.fetch_add(1);
            Refuse(415);
            return false;
        }
        if (!parser_->is_done() && buffer_.size() == 0 && parser_->expectContinue) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            beast::error_code ec;
            // Tiny, and the socket's send buffer is empty between requests.
            socket_.write_some(asio::buffer(kContinue), ec);
        }
        return true;
    }

    void ReadFailed(beast::error_code ec) {
        if (state_ == State::Idle) return Close();  // nothing begun: a quiet close
        if (timedOut_) {
            Counters().deadlineExpired.fetch_add(1);
            return Refuse(408);
        }
        if (ec == http::error::body_limit) {
            Counters().bodyTooLarge.fetch_add(1);
            return Refuse(413);
        }
        if (ec == http::error::header_limit) {
            Counters().headerTooLarge.fetch_add(1);
            return Refuse(431);
        }
        if (ec == asio::error::eof || ec == asio::error::connection_reset ||
            ec == asio::error::operation_aborted) {
            return Close();
        }
        Counters().malformed.fetch_add(1);
        Refuse(400);
    }

    void OnRequest() {
        Counters().requests.fetch_add(1, std::memory_order_relaxed);
        state_ = State::Handling;
        expiry_ = Expiry::None;  // no deadline while the handler works; it answers every request
        keepAlive_ = parser_->keep_alive();
        http10_ = parser_->version == 10;
        HttpRequest req;
        req.method = method_;
        std::string_view target = target_;
        req.path = target.substr(0, target.find('?'));
        req.body = body_;
        req.peer = peer_;
        req.peerIsLoopback = loopback_;
        impl_.owner.handler_(std::move(req), ReplyFn(shared_from_this()));
        // A large body's room is given back rather than kept by an idle connection.
        if (body_.capacity() > kKeptBody) std::string().swap(body_);
    }

    void Refuse(int status) {
        keepAlive_ = false;
        parser_.reset();
        Write(Refusal(status));
    }

    void Written() {
        if (!keepAlive_) return Linger();
        // The next request cannot have come yet: reading now would only find nothing. Read
        // after the loop's other ready work instead, by when it often has, saving a call.
        asio::post(worker_.io, [self = shared_from_this()] {
            if (self->state_ == State::Writing) self->ReadNext();
        });
    }

    // After a final reply: stop sending, and read (and drop) what the client still sends for a
    // moment, so that the reply is not lost to a reset while a refused body is still arriving.
    void Linger() {
        state_ = State::Draining;
        beast::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_send, ec);
        SetDeadline(std::chrono::milliseconds(500), Expiry::Close);
        Drain();
    }
    void Drain() {
        socket_.async_read_some(asio::buffer(scratch_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (self->state_ == State::Closed) return;
                                    if (ec) return self->Close();
                                    self->Drain();
                                });
    }

    Impl& impl_;
    Worker& worker_;
    tcp::socket socket_;
    static constexpr std::size_t kReadChunk = 4096;
    static constexpr std::size_t kKeptBody = 4096;
    beast::flat_buffer buffer_{16 * 1024};  // holds at most a header's worth of unread bytes
    std::optional<RequestParser> parser_;
    std::string method_;
    std::string target_;
    std::string body_;
    std::string out_;
    std::array<char, 4096> scratch_{};
    std::string peer_;
    Clock::time_point deadline_{};
    Expiry expiry_ = Expiry::None;
    bool loopback_ = false;
    bool keepAlive_ = true;
    bool http10_ = false;
    bool timedOut_ = false;
    State state_ = State::Idle;
};

void HttpServer::Impl::Worker::Post(std::shared_ptr<Session> session, HttpReply reply) {
    bool wake = false;
    {
        std::lock_guard lock(mailboxMutex);
        wake = mailbox.empty();
        mailbox.emplace_back(std::move(session), std::move(reply));
    }
    if (wake) asio::post(io, [this] { DeliverMail(); });
}

void HttpServer::Impl::Worker::DeliverMail() {
    {
        std::lock_guard lock(mailboxMutex);
        delivering.swap(mailbox);
    }
    for (auto& [session, reply] : delivering) session->Write(std::move(reply));
    delivering.clear();
}

void HttpServer::Impl::Sweep(Worker& worker) {
    const auto now = Clock::now();
    worker.expired.clear();
    for (auto* s : worker.sessions) {
        if (s->ExpiredBy(now)) worker.expired.push_back(s);
    }
    for (auto* s : worker.expired) s->Expire();
    worker.sweep.expires_after(tick);
    worker.sweep.async_wait([this, &worker](beast::error_code ec) {
        if (!ec) Sweep(worker);
    });
}

void HttpServer::Impl::Accept() {
    Worker& next = *workers[nextWorker];
    nextWorker = (nextWorker + 1) % workers.size();
    acceptor->async_accept(next.io, [this, &next](beast::error_code ec, tcp::socket socket) {
        if (ec || stopping.load()) {
            if (ec == asio::error::operation_aborted || stopping.load()) return;
            // Out of descriptors or a connection that died before it was taken: keep going,
            // a moment later so that a lack of descriptors does not spin.
            auto timer = std::make_shared<asio::steady_timer>(acceptor->get_executor());
            timer->expires_after(std::chrono::milliseconds(10));
            timer->async_wait([this, timer](beast::error_code) {
                if (!stopping.load()) Accept();
            });
            return;
        }
        auto& counters = owner.counters_;
        counters.acceptedConnections.fetch_add(1);
        if (counters.openConnections.load() >= owner.limits_.maxConnections) {
            counters.overConnectionCap.fetch_add(1);
            std::string reply;
            Format(Refusal(503), false, false, &reply);
            beast::error_code ignored;
            socket.non_blocking(true, ignored);
            socket.write_some(asio::buffer(reply), ignored);
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        } else {
            counters.openConnections.fetch_add(1);
            auto session = std::make_shared<Session>(*this, next, std::move(socket));
            asio::post(next.io, [session] { session->Start(); });
        }
        Accept();
    });
}

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler)
    : limits_(limits), handler_(std::move(handler)) {}

HttpServer::~HttpServer() {
    Stop(std::chrono::milliseconds(0));
    if (impl_) impl_->acceptor.reset();
}

int HttpServer::Start(const std::string& host, int port) {
    if (impl_) return -1;  // one start per server object
    auto impl = std::make_unique<Impl>(*this);
    int threads = std::max(1, limits_.threads);
    for (int i = 0; i < threads; ++i) impl->workers.push_back(std::make_unique<Impl::Worker>());
    beast::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) return -1;
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    impl->acceptor.emplace(impl->workers[0]->io);
    impl->acceptor->open(endpoint.protocol(), ec);
    if (!ec) impl->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) impl->acceptor->bind(endpoint, ec);
    // Many players connect at once after an outage; a long backlog keeps their first try.
    if (!ec) impl->acceptor->listen(4096, ec);
    if (ec) return -1;
    int bound = impl->acceptor->local_endpoint(ec).port();
    if (ec) return -1;
    impl->Accept();
    // A twentieth of the shortest limit, so that a deadline is kept to within 5 %, but no
    // more often than every 5 ms (tests use short limits) or less often than every 250 ms.
    auto shortest = std::min(limits_.idleTimeout, limits_.requestDeadline);
    impl->tick = std::clamp<Clock::duration>(shortest / 20, std::chrono::milliseconds(5),
                                             std::chrono::milliseconds(250));
    for (auto& w : impl->workers) {
        auto* worker = w.get();
        impl->Sweep(*worker);
        worker->thread = std::thread([worker] { worker->io.run(); });
    }
    impl->running = true;
    impl_ = std::move(impl);
    return bound;
}

void HttpServer::Stop(std::chrono::milliseconds grace) {
    if (!impl_ || !impl_->running.load()) return;
    auto& impl = *impl_;
    impl.stopping = true;
    asio::post(impl.workers[0]->io, [&impl] {
        beast::error_code ec;
        impl.acceptor->close(ec);
    });
    auto closeAll = [&impl](bool idleOnly) {
        for (auto& w : impl.workers) {
            auto* worker = w.get();
            asio::post(worker->io, [worker, idleOnly] {
                std::vector<Impl::Session*> list(worker->sessions.begin(), worker->sessions.end());
                for (auto* s : list) idleOnly ? s->CloseIfIdle() : s->Close();
            });
        }
    };
    auto waitForNoConnections = [this](std::chrono::milliseconds limit) {
        auto until = Clock::now() + limit;
        while (counters_.openConnections.load() > 0 && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    closeAll(true);
    waitForNoConnections(grace);
    closeAll(false);
    waitForNoConnections(std::chrono::milliseconds(500));
    for (auto& w : impl.workers) {
        w->guard.reset();
        w->io.stop();
        if (w->thread.joinable()) w->thread.join();
    }
    // The loops stay (stopped) until destruction, so a reply that arrives late from another
    // thread is queued and dropped instead of reaching a loop that no longer exists.
    impl.running = false;
}

bool HttpServer::Running() const {
    return impl_ && impl_->running.load();
}

}  // namespace gameserver
