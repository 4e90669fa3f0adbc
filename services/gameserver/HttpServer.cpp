#include "services/gameserver/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>  // Boost 1.74 Asio uses std::exchange without including it

#include <algorithm>
#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace gameserver {

namespace beast = boost::beast;
namespace http = boost::beast::http;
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

// Closes a descriptor this server owns.
void CloseFd(int fd) {
    if (fd >= 0) ::close(fd);
}

std::string PeerText(const sockaddr_storage& a, bool* loopback) {
    char text[INET6_ADDRSTRLEN] = {};
    *loopback = false;
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        *loopback = (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        *loopback = IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
    }
    return text;
}

bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK;
}

}  // namespace

// Each worker thread runs its own epoll loop over the connections it was given. Sockets are
// watched edge-triggered and a connection remembers whether its socket may still hold bytes,
// so a request costs one receive and one send: no read that finds nothing, no timer (one sweep
// per loop checks every deadline), no re-arming.
struct HttpServer::Impl {
    struct Worker;
    class Connection;

    explicit Impl(HttpServer& owner) : owner(owner) {}
    ~Impl() { CloseFd(listenFd); }

    HttpServer& owner;
    std::vector<std::unique_ptr<Worker>> workers;
    int listenFd = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    std::size_t nextWorker = 0;  // on the first worker's thread only
    Clock::duration tick{};      // how often each worker looks for passed deadlines
    Clock::time_point acceptPausedUntil{};

    void AcceptAll(Worker& acceptor);
    void RefuseOverCap(int fd);
};

struct HttpServer::Impl::Worker {
    explicit Worker(Impl& impl)
        : impl(impl),
          epollFd(epoll_create1(EPOLL_CLOEXEC)),
          wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Worker() {
        CloseFd(wakeFd);
        CloseFd(epollFd);
    }
    bool Ready() const { return epollFd >= 0 && wakeFd >= 0; }

    Impl& impl;
    int epollFd;
    int wakeFd;
    std::thread thread;
    std::atomic<bool> quit{false};
    // Connections of this worker; each knows its slot. Touched only on this worker's thread.
    std::vector<std::shared_ptr<Connection>> connections;
    // Connections closed during a pass of the loop live until its end: the pass may still
    // hold events that point at them.
    std::vector<std::shared_ptr<Connection>> closed;
    bool listening = false;

    // What other threads hand this worker: new connections, replies made after a commit, and
    // the server's own errands. One wake-up takes everything that arrived meanwhile.
    struct NewSocket {
        int fd;
        sockaddr_storage peer;
    };
    std::mutex mailboxMutex;
    bool wakePending = false;
    std::vector<NewSocket> newSockets;
    std::vector<std::pair<std::shared_ptr<Connection>, HttpReply>> replies;
    std::vector<std::function<void()>> errands;

    static thread_local Worker* current;  // the worker whose thread this is, if any

    void Wake();
    void Post(std::shared_ptr<Connection> c, HttpReply reply);
    void Give(int fd, const sockaddr_storage& peer);
    void Send(std::function<void()> errand);
    void TakeMail();
    void Adopt(int fd, const sockaddr_storage& peer);
    void Run();
    void Sweep(Clock::time_point now);
    // For the server's stop: idle connections close now, busy ones after their reply.
    void CloseConnections(bool idleOnly);
};

thread_local HttpServer::Impl::Worker* HttpServer::Impl::Worker::current = nullptr;

namespace {
char kWakeTag;    // marks the worker's wake-up descriptor in its epoll set
char kListenTag;  // marks the listening socket
}  // namespace

class HttpServer::Impl::Connection : public ReplyFn::Sink,
                                     public std::enable_shared_from_this<Connection> {
  public:
    Connection(Worker& worker, int fd, const sockaddr_storage& peer) : worker_(worker), fd_(fd) {
        peer_ = PeerText(peer, &loopback_);
    }
    ~Connection() override { CloseFd(fd_); }

    std::size_t slot = 0;  // where the worker keeps it

    bool Start() {
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.ptr = this;
        if (epoll_ctl(worker_.epollFd, EPOLL_CTL_ADD, fd_, &ev) != 0) return false;
        BeginIdle();
        Drive();
        return true;
    }

    void OnEvents(std::uint32_t events) {
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) readable_ = true;
        if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) writable_ = true;
        Drive();
    }

    bool Idle() const { return state_ == State::Idle && pending_ == 0; }
    bool IsClosed() const { return state_ == State::Closed; }

    void Close() {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        expiry_ = Expiry::None;
        ::shutdown(fd_, SHUT_RDWR);
        CloseFd(fd_);  // also takes it out of the epoll set
        fd_ = -1;
        worker_.impl.owner.counters_.openConnections.fetch_sub(1);
        // Out of the worker's list, kept alive until the end of the loop's pass.
        auto& list = worker_.connections;
        auto self = std::move(list[slot]);
        if (slot + 1 != list.size()) {
            list[slot] = std::move(list.back());
            list[slot]->slot = slot;
        }
        list.pop_back();
        worker_.closed.push_back(std::move(self));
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
            Counters().deadlineExpired.fetch_add(1);
            Refuse(408);
        }
    }

    void Deliver(HttpReply reply) override {
        if (Worker::current == &worker_) return Write(std::move(reply));
        worker_.Post(shared_from_this(), std::move(reply));
    }

    // On the worker's thread: the reply to the request being handled.
    void Write(HttpReply reply) {
        if (state_ != State::Handling) return;
        if (worker_.impl.stopping.load(std::memory_order_relaxed)) keepAlive_ = false;
        Format(reply, keepAlive_, http10_, &out_);
        written_ = 0;
        state_ = State::Writing;
        // A reader that never reads its reply must not hold the connection for ever either.
        SetDeadline(Limits().requestDeadline, Expiry::Close);
        Drive();
    }

  private:
    enum class State { Idle, Reading, Handling, Writing, Draining, Closed };
    // What happens when the current phase's deadline passes.
    enum class Expiry { None, Close, Refuse };
    const HttpLimits& Limits() const { return worker_.impl.owner.limits_; }
    HttpCounters& Counters() { return worker_.impl.owner.counters_; }

    void SetDeadline(std::chrono::milliseconds after, Expiry what) {
        deadline_ = Clock::now() + after;
        expiry_ = what;
    }

    void BeginIdle() {
        state_ = State::Idle;
        parser_.reset();
        SetDeadline(Limits().idleTimeout, Expiry::Close);
    }

    // Runs the connection as far as it goes without waiting; re-entered calls (a reply given
    // while the handler runs) only change the state, and this loop carries on from there.
    void Drive() {
        if (driving_) return;
        driving_ = true;
        auto keep = shared_from_this();  // a close inside must not end the object mid-loop
        while (Step()) {
        }
        driving_ = false;
    }

    // One move; false when the connection has to wait for its socket or for its handler.
    bool Step() {
        switch (state_) {
            case State::Idle:
            case State::Reading:
                if (pending_ > 0) return Parse();
                return Receive();
            case State::Handling:
                return false;
            case State::Writing:
                return Flush();
            case State::Draining:
                return Discard();
            case State::Closed:
                return false;
        }
        return false;
    }

    // Reads what the socket holds into the buffer; false when there was nothing to read.
    bool Receive() {
        if (!readable_) return false;
        if (begin_ > 0) {
            std::memmove(in_.data(), in_.data() + begin_, pending_);
            begin_ = 0;
        }
        // The buffer starts small (most connections are idle) and grows while a header comes.
        if (in_.size() - pending_ < kReadChunk && in_.size() < kBufferBytes) {
            in_.resize(std::min(kBufferBytes, std::max(2 * in_.size(), kReadChunk)));
        }
        const std::size_t room = in_.size() - pending_;
        if (room == 0) {
            // A header that does not end within the buffer.
            if (state_ == State::Idle) return Close(), false;
            Counters().headerTooLarge.fetch_add(1);
            return Refuse(431), true;
        }
        ssize_t n = ::recv(fd_, in_.data() + pending_, room, 0);
        if (n < 0) {
            if (errno == EINTR) return true;
            if (WouldBlock(errno)) {
                readable_ = false;
                return false;
            }
            Close();  // reset, or another failure: nothing can be answered
            return false;
        }
        if (n == 0) {
            // The client is gone or has stopped sending; what it began cannot finish.
            Close();
            return false;
        }
        // A short read emptied the socket; the next bytes come with the next event.
        if (static_cast<std::size_t>(n) < room) readable_ = false;
        pending_ += static_cast<std::size_t>(n);
        return true;
    }

    // Feeds buffered bytes to the parser; the whole request usually comes in one read.
    bool Parse() {
        if (!parser_) {
            if (worker_.impl.stopping.load(std::memory_order_relaxed) && state_ == State::Idle) {
                // Stopping: nothing new is begun.
                return Close(), false;
            }
            state_ = State::Reading;
            parser_.emplace(method_, target_, body_);
            parser_->header_limit(static_cast<std::uint32_t>(Limits().maxHeaderBytes));
            parser_->body_limit(Limits().maxBodyBytes);
            parser_->eager(true);
            SetDeadline(Limits().requestDeadline, Expiry::Refuse);
        }
        beast::error_code ec;
        const bool hadHeader = parser_->is_header_done();
        const std::size_t used =
            parser_->put(boost::asio::const_buffer(in_.data() + begin_, pending_), ec);
        begin_ += used;
        pending_ -= used;
        if (pending_ == 0) begin_ = 0;
        if (ec && ec != http::error::need_more) {
            Failed(ec);
            return true;
        }
        if (!hadHeader && parser_->is_header_done() && !HeaderAccepted()) return true;
        if (parser_->is_done()) {
            OnRequest();
            return true;
        }
        // A header is only taken whole: more bytes are needed before anything was used.
        if (used == 0) return Receive();
        return true;
    }

    // The header is complete: refuse what cannot be served, and let a client that waits for
    // leave to send its body go on. False when the request has been answered already.
    bool HeaderAccepted() {
        if (parser_->compressed) {
            Counters().compressedBody.fetch_add(1);
            Refuse(415);
            return false;
        }
        if (!parser_->is_done() && pending_ == 0 && parser_->expectContinue) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            // Tiny, and the socket's send buffer is empty between requests.
            (void)::send(fd_, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
        }
        return true;
    }

    void Failed(beast::error_code ec) {
        if (ec == http::error::body_limit) {
            Counters().bodyTooLarge.fetch_add(1);
            return Refuse(413);
        }
        if (ec == http::error::header_limit) {
            Counters().headerTooLarge.fetch_add(1);
            return Refuse(431);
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
        worker_.impl.owner.handler_(std::move(req), ReplyFn(shared_from_this()));
        // A large body's room is given back rather than kept by an idle connection.
        if (body_.capacity() > kKeptBody) std::string().swap(body_);
    }

    void Refuse(int status) {
        keepAlive_ = false;
        parser_.reset();
        state_ = State::Handling;
        Write(Refusal(status));
    }

    // Sends what is left of the reply; false when the socket's buffer is full.
    bool Flush() {
        while (written_ < out_.size()) {
            if (!writable_) return false;
            ssize_t n = ::send(fd_, out_.data() + written_, out_.size() - written_, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (WouldBlock(errno)) {
                    writable_ = false;
                    return false;
                }
                Close();
                return false;
            }
            written_ += static_cast<std::size_t>(n);
        }
        if (!keepAlive_) {
            Linger();
            return true;
        }
        BeginIdle();
        return true;
    }

    // After a final reply: stop sending, and read (and drop) what the client still sends for a
    // moment, so that the reply is not lost to a reset while a refused body is still arriving.
    void Linger() {
        state_ = State::Draining;
        parser_.reset();
        pending_ = 0;
        begin_ = 0;
        ::shutdown(fd_, SHUT_WR);
        SetDeadline(std::chrono::milliseconds(500), Expiry::Close);
    }

    bool Discard() {
        if (!readable_) return false;
        char scratch[4096];
        for (;;) {
            ssize_t n = ::recv(fd_, scratch, sizeof scratch, 0);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && WouldBlock(errno)) {
                readable_ = false;
                return false;
            }
            Close();  // the client has closed too, or failed
            return false;
        }
    }

    static constexpr std::size_t kReadChunk = 4096;
    static constexpr std::size_t kBufferBytes = 16 * 1024;  // at most a header's worth unread
    static constexpr std::size_t kKeptBody = 4096;

    Worker& worker_;
    int fd_;
    std::vector<char> in_;
    std::size_t begin_ = 0;  // unread bytes are in_[begin_, begin_ + pending_)
    std::size_t pending_ = 0;
    std::optional<RequestParser> parser_;
    std::string method_;
    std::string target_;
    std::string body_;
    std::string out_;
    std::size_t written_ = 0;
    std::string peer_;
    Clock::time_point deadline_{};
    Expiry expiry_ = Expiry::None;
    bool loopback_ = false;
    bool keepAlive_ = true;
    bool http10_ = false;
    bool readable_ = true;  // the socket may hold bytes not yet read
    bool writable_ = true;  // the socket's send buffer may have room
    bool driving_ = false;
    State state_ = State::Idle;
};

void HttpServer::Impl::Worker::Wake() {
    const std::uint64_t one = 1;
    (void)::write(wakeFd, &one, sizeof one);
}

void HttpServer::Impl::Worker::Post(std::shared_ptr<Connection> c, HttpReply reply) {
    bool wake = false;
    {
        std::lock_guard lock(mailboxMutex);
        replies.emplace_back(std::move(c), std::move(reply));
        wake = !std::exchange(wakePending, true);
    }
    if (wake) Wake();
}

void HttpServer::Impl::Worker::Give(int fd, const sockaddr_storage& peer) {
    bool wake = false;
    {
        std::lock_guard lock(mailboxMutex);
        newSockets.push_back({fd, peer});
        wake = !std::exchange(wakePending, true);
    }
    if (wake) Wake();
}

void HttpServer::Impl::Worker::Send(std::function<void()> errand) {
    {
        std::lock_guard lock(mailboxMutex);
        errands.push_back(std::move(errand));
        wakePending = true;
    }
    Wake();
}

void HttpServer::Impl::Worker::TakeMail() {
    std::uint64_t count = 0;
    (void)::read(wakeFd, &count, sizeof count);
    std::vector<NewSocket> sockets;
    std::vector<std::pair<std::shared_ptr<Connection>, HttpReply>> mail;
    std::vector<std::function<void()>> todo;
    {
        std::lock_guard lock(mailboxMutex);
        wakePending = false;
        sockets.swap(newSockets);
        mail.swap(replies);
        todo.swap(errands);
    }
    for (const auto& s : sockets) Adopt(s.fd, s.peer);
    for (auto& [c, reply] : mail) c->Write(std::move(reply));
    for (auto& errand : todo) errand();
}

void HttpServer::Impl::Worker::Adopt(int fd, const sockaddr_storage& peer) {
    auto c = std::make_shared<Connection>(*this, fd, peer);
    c->slot = connections.size();
    connections.push_back(c);
    if (!c->Start()) c->Close();
}

void HttpServer::Impl::Worker::Sweep(Clock::time_point now) {
    std::vector<Connection*> expired;
    for (const auto& c : connections) {
        if (c->ExpiredBy(now)) expired.push_back(c.get());
    }
    for (auto* c : expired) {
        if (!c->IsClosed()) c->Expire();
    }
}

void HttpServer::Impl::Worker::CloseConnections(bool idleOnly) {
    std::vector<Connection*> list;
    for (const auto& c : connections) {
        if (!idleOnly || c->Idle()) list.push_back(c.get());
    }
    for (auto* c : list) c->Close();
}

void HttpServer::Impl::Worker::Run() {
    current = this;
    std::array<epoll_event, 256> events{};
    auto nextSweep = Clock::now() + impl.tick;
    while (!quit.load()) {
        auto now = Clock::now();
        if (listening == false && this == impl.workers[0].get() && impl.listenFd >= 0 &&
            !impl.stopping.load() && now >= impl.acceptPausedUntil) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.ptr = &kListenTag;
            listening = epoll_ctl(epollFd, EPOLL_CTL_ADD, impl.listenFd, &ev) == 0;
        }
        auto wakeAt = nextSweep;
        if (!listening && this == impl.workers[0].get()) {
            wakeAt = std::min(wakeAt, std::max(now, impl.acceptPausedUntil));
        }
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
        int n = epoll_wait(epollFd, events.data(), static_cast<int>(events.size()),
                           static_cast<int>(std::max<std::int64_t>(wait, 0)));
        for (int i = 0; i < n; ++i) {
            void* tag = events[static_cast<std::size_t>(i)].data.ptr;
            if (tag == &kWakeTag) {
                TakeMail();
            } else if (tag == &kListenTag) {
                impl.AcceptAll(*this);
            } else {
                auto* c = static_cast<Connection*>(tag);
                if (!c->IsClosed()) c->OnEvents(events[static_cast<std::size_t>(i)].events);
            }
        }
        now = Clock::now();
        if (now >= nextSweep) {
            Sweep(now);
            nextSweep = now + impl.tick;
        }
        closed.clear();
    }
    current = nullptr;
}

void HttpServer::Impl::RefuseOverCap(int fd) {
    std::string reply;
    Format(Refusal(503), false, false, &reply);
    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_RDWR);
    CloseFd(fd);
}

void HttpServer::Impl::AcceptAll(Worker& acceptor) {
    auto& counters = owner.counters_;
    // A bounded batch, so that a flood of connections does not starve the requests.
    for (int k = 0; k < 256; ++k) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (WouldBlock(errno)) return;
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
            // Out of descriptors or memory: try again a moment later, so that it does not spin.
            epoll_ctl(acceptor.epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
            acceptor.listening = false;
            acceptPausedUntil = Clock::now() + std::chrono::milliseconds(10);
            return;
        }
        if (stopping.load()) {
            CloseFd(fd);
            continue;
        }
        counters.acceptedConnections.fetch_add(1);
        if (counters.openConnections.load() >= owner.limits_.maxConnections) {
            counters.overConnectionCap.fetch_add(1);
            RefuseOverCap(fd);
            continue;
        }
        counters.openConnections.fetch_add(1);
        Worker& next = *workers[nextWorker];
        nextWorker = (nextWorker + 1) % workers.size();
        if (&next == &acceptor) {
            next.Adopt(fd, peer);
        } else {
            next.Give(fd, peer);
        }
    }
}

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler)
    : limits_(limits), handler_(std::move(handler)) {}

HttpServer::~HttpServer() {
    Stop(std::chrono::milliseconds(0));
}

int HttpServer::Start(const std::string& host, int port) {
    if (impl_) return -1;  // one start per server object
    auto impl = std::make_unique<Impl>(*this);
    sockaddr_storage address{};
    socklen_t addressLen = 0;
    if (port < 0 || port > 65535) return -1;
    const auto portBytes = htons(static_cast<std::uint16_t>(port));
    {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
            v4.sin_family = AF_INET;
            v4.sin_port = portBytes;
            addressLen = sizeof v4;
        } else if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
            v6.sin6_family = AF_INET6;
            v6.sin6_port = portBytes;
            addressLen = sizeof v6;
        } else {
            return -1;
        }
    }
    impl->listenFd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (impl->listenFd < 0) return -1;
    int one = 1;
    setsockopt(impl->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(impl->listenFd, reinterpret_cast<sockaddr*>(&address), addressLen) != 0) return -1;
    // Many players connect at once after an outage; a long backlog keeps their first try.
    if (::listen(impl->listenFd, 4096) != 0) return -1;
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    if (getsockname(impl->listenFd, reinterpret_cast<sockaddr*>(&bound), &boundLen) != 0) return -1;
    const int boundPort =
        ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                         : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);

    // A twentieth of the shortest limit, so that a deadline is kept to within 5 %, but no
    // more often than every 5 ms (tests use short limits) or less often than every 250 ms.
    auto shortest = std::min(limits_.idleTimeout, limits_.requestDeadline);
    impl->tick = std::clamp<Clock::duration>(shortest / 20, std::chrono::milliseconds(5),
                                             std::chrono::milliseconds(250));
    const int threads = std::max(1, limits_.threads);
    for (int i = 0; i < threads; ++i) {
        auto w = std::make_unique<Impl::Worker>(*impl);
        if (!w->Ready()) return -1;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = &kWakeTag;
        if (epoll_ctl(w->epollFd, EPOLL_CTL_ADD, w->wakeFd, &ev) != 0) return -1;
        impl->workers.push_back(std::move(w));
    }
    std::vector<int> cores;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (limits_.pinThreads && sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &allowed)) cores.push_back(c);
        }
    }
    const bool pin = cores.size() >= impl->workers.size();
    for (std::size_t i = 0; i < impl->workers.size(); ++i) {
        auto* worker = impl->workers[i].get();
        worker->thread = std::thread([worker] { worker->Run(); });
        if (pin) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cores[i], &one);
            pthread_setaffinity_np(worker->thread.native_handle(), sizeof one, &one);
        }
    }
    impl->running = true;
    impl_ = std::move(impl);
    return boundPort;
}

void HttpServer::Stop(std::chrono::milliseconds grace) {
    if (!impl_ || !impl_->running.load()) return;
    auto& impl = *impl_;
    impl.stopping = true;
    auto& first = *impl.workers[0];
    first.Send([&impl, &first] {
        if (first.listening) epoll_ctl(first.epollFd, EPOLL_CTL_DEL, impl.listenFd, nullptr);
        first.listening = false;
        CloseFd(impl.listenFd);
        impl.listenFd = -1;
    });
    auto closeAll = [&impl](bool idleOnly) {
        for (auto& w : impl.workers) {
            auto* worker = w.get();
            worker->Send([worker, idleOnly] { worker->CloseConnections(idleOnly); });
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
        w->quit = true;
        w->Wake();
    }
    for (auto& w : impl.workers) {
        if (w->thread.joinable()) w->thread.join();
    }
    // The workers stay (stopped) until destruction, so a reply that arrives late from another
    // thread is queued and dropped instead of reaching a loop that no longer exists.
    impl.running = false;
}

bool HttpServer::Running() const {
    return impl_ && impl_->running.load();
}

}  // namespace gameserver
