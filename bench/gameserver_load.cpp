// Load driver for the game server, beside nginx on the same cores with the same client.
//
// Seeds 1,000,000 players, runs the game server in a child process pinned to --server-cpus (two
// cores by default), and drives it from an event-loop client of its own on --client-cpus:
//   getrank_time.php with 32 and with 256 keep-alive connections,
//   32 busy connections beside 10,000 idle keep-alive ones (all of which must still answer),
//   entryrank_time.php with 64 connections, every entry improving a player's time.
// When nginx is installed it serves a fixed reply of the same size on the same cores, and the
// same client drives it the same way in the same run; the ratio is printed. Every request body is
// signed and unique, as the game's are. Each figure is the median of --repeats runs. Bounded in
// time and in count; loopback only; stops by itself.
//
//   gameserver_load [--players N] [--seconds S] [--repeats N] [--idle N]
//                   [--server-cpus 2,3] [--client-cpus 4,5,6,7] [--nginx PATH|none]
//                   [--phases 1,2,3,4]   (1 getrank 32, 2 getrank 256, 3 beside idle, 4 entryrank)
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>  // Boost 1.74 Asio uses std::exchange without including it

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GameServerLoad.h"
#include "engine/http/CurlHttpClient.h"
#include "services/gameserver/Form.h"
#include "services/gameserver/GameServer.h"
#include "services/gameserver/SqliteStore.h"

using namespace gameserver;
using namespace bench_load;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Measures HTTP throughput and latency against a server process forked from this one. main fills
// Options, seeds a temporary database, starts the servers and hands the chosen phases to Run,
// which opens fresh connections and returns one Measure. Inside Run, Busy objects cycle through
// Next and Read on one single-threaded loop per client core, sharing two atomic flags and a
// request budget, while the calling thread keeps the time. Series collects the Measures of a phase
// for the medians. Seeding must finish before the server starts, and the loops must be joined
// before results are read.
struct Options {
    int players = 1000000;
    double seconds = 3.0;
    int repeats = 3;
    int idle = 10000;
    long maxRequests = 20000000;  // per measurement
    std::vector<int> serverCpus = {2, 3};
    std::vector<int> clientCpus = {4, 5, 6, 7};
    std::string nginx = "/usr/sbin/nginx";
    std::vector<int> phases = {1, 2, 3, 4};  // which measurements to run, in this order
};

// Lifts the soft limit to the hard one, which needs no privilege. Forked children inherit it, so
// this has to run before the servers start: client and server each hold a descriptor per
// connection. A failure is ignored, and connections beyond the limit then fail one by one.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A random version-4 GUID as the game writes it, from the connection's own generator: the
// system's generator costs more per call than the server spends on a request.
std::string RandomGuid(std::mt19937_64& rng) {
    static const char* kHex = "0123456789abcdef";
    std::uint64_t hi = rng();
    std::uint64_t lo = rng();
    // Bits 12 to 15 of hi are printed at i = 12 (shift 60 - 48 = 12), which is the first digit of
    // the third group, where a GUID carries its version.
    hi = (hi & ~0xF000ULL) | 0x4000ULL;                  // version 4
    // The top two bits of lo become 10, so the digit at i = 16 comes out as 8, 9, a or b.
    lo = (lo & ~(0xC000ULL << 48)) | (0x8000ULL << 48);  // RFC 4122 variant
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 32; ++i) {
        const std::uint64_t word = i < 16 ? hi : lo;
        // Digits are taken from the highest four bits down: i = 0 shifts by 60 and i = 15 by 0,
        // then i = 16 starts again at 60 in the other word.
        out.push_back(kHex[(word >> (60 - 4 * (i % 16))) & 0xF]);
        // Dashes follow digits 8, 12, 16 and 20, giving groups of 8-4-4-4-12: 32 digits and 4
        // dashes fill the 36 reserved characters.
        if (i == 7 || i == 11 || i == 15 || i == 19) out.push_back('-');
    }
    return out;
}

// No Connection header is sent, because HTTP/1.1 keeps a connection open by default and the
// callers reuse theirs for many requests.
std::string PostRequest(const std::string& endpoint, const std::string& body) {
    return "POST /ap/zipfoot/api/" + endpoint +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// What a measured connection sends: a fresh request each time (thread-safe).
using RequestMaker = std::function<std::string(std::mt19937_64&)>;

// Where a response ends in buffer[0, size): its length, or 0 while incomplete. *ok tells a 200
// with (when wanted) "errcd":0 in the body.
std::size_t ResponseEnd(const char* data, std::size_t size, bool wantErrcd, bool* ok) {
    std::string_view text(data, size);
    auto end = text.find("\r\n\r\n");
    // *ok is left untouched while the reply is incomplete, so callers set it to false beforehand.
    if (end == std::string_view::npos) return 0;
    std::string_view head = text.substr(0, end);
    std::size_t length = 0;
    // The status line passes through this loop too, but cannot match the header name. After the
    // last line, at stands two past the end of head, which ends the loop.
    for (std::size_t at = 0; at < head.size();) {
        auto next = head.find("\r\n", at);
        if (next == std::string_view::npos) next = head.size();
        auto line = head.substr(at, next - at);
        // The view is not null-terminated, so the length test comes first and keeps the
        // 15-character comparison inside the line. Header names are case-insensitive in HTTP.
        if (line.size() > 15 && strncasecmp(line.data(), "content-length:", 15) == 0) {
            auto v = line.substr(15);
            while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
            // strtoul needs a terminated string, hence the copy. A value that does not start with
            // a number gives 0.
            length = static_cast<std::size_t>(std::strtoul(std::string(v).c_str(), nullptr, 10));
        }
        at = next + 2;
    }
    // The 4 is the blank line's "\r\n\r\n". With end = 120 and a 30-byte body the reply takes 154
    // bytes. Without a content-length header it ends at the blank line.
    const std::size_t total = end + 4 + length;
    if (size < total) return 0;
    *ok = head.substr(0, 12) == "HTTP/1.1 200" &&
          (!wantErrcd || text.substr(end + 4, length).find("\"errcd\":0") != std::string::npos);
    return total;
}

struct Measure {
    double reqPerSec = 0;
    double p50ms = 0;
    double p99ms = 0;
    long requests = 0;
    long failures = 0;
    // Connections that could not be opened at all are counted here as well.
    int stalledBusy = 0;  // busy connections with no reply in the measured window
    int idleHeld = 0;     // idle connections that still answered afterwards
    // Counts failures both while opening and in the check afterwards, so idleHeld + idleLost
    // equals the number of idle connections asked for.
    int idleLost = 0;
};

// One busy keep-alive connection: request, reply, next request, until the clock runs out.
struct Busy : std::enable_shared_from_this<Busy> {
    Busy(asio::io_context& io, const RequestMaker& make, bool wantErrcd, std::uint32_t seed)
        : socket(io), make(make), wantErrcd(wantErrcd), rng(seed) {}
    tcp::socket socket;
    // Held by reference and called from several loop threads at once, so the maker must outlive
    // the connection.
    const RequestMaker& make;
    bool wantErrcd;
    std::mt19937_64 rng;
    // Asio does not copy the bytes it writes, so the request has to live in the object until the
    // write completes.
    std::string out;
    std::vector<char> in = std::vector<char>(16384);
    // Number of valid bytes at the front of in that no reply has consumed yet.
    std::size_t have = 0;
    Clock::time_point sentAt;
    long done = 0;
    long failures = 0;
    // Points to the vector of this connection's loop. Only that loop's single thread appends to
    // it, so no lock is needed.
    std::vector<float>* latencies = nullptr;
    const std::atomic<bool>* measuring = nullptr;
    const std::atomic<bool>* stop = nullptr;
    std::atomic<long>* budget = nullptr;

    // Starts the next exchange or, by returning without one, lets the connection fall silent.
    // There is at most one request in flight, so a single sentAt is enough.
    void Next() {
        // fetch_sub returns the value before the subtraction: with 1 left the request still goes
        // out, and the next caller sees 0 and stops. The budget may go below zero, which the
        // comparison allows for.
        if (stop->load() || budget->fetch_sub(1) <= 0) return;
        out = make(rng);
        sentAt = Clock::now();
        // The captured shared_ptr keeps the connection and its buffers alive until the handler has
        // run or been destroyed.
        asio::async_write(socket, asio::buffer(out),
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                              if (ec) return self->Broken();
                              self->Read();
                          });
    }
    // Calls itself until ResponseEnd finds a whole reply, since TCP may deliver one in several
    // pieces. Each read appends after the bytes already held.
    void Read() {
        socket.async_read_some(
            asio::buffer(in.data() + have, in.size() - have),
            [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                if (ec) return self->Broken();
                self->have += n;
                bool ok = false;
                std::size_t end = ResponseEnd(self->in.data(), self->have, self->wantErrcd, &ok);
                if (end == 0) {
                    // With the buffer full, the next read would have zero length and finish at
                    // once without progress, looping forever. A reply above 16384 bytes therefore
                    // counts as broken.
                    if (self->have == self->in.size()) return self->Broken();
                    return self->Read();
                }
                // Bytes after this reply move to the front, where the next Read continues behind
                // them.
                std::memmove(self->in.data(), self->in.data() + end, self->have - end);
                self->have -= end;
                // The flag is tested when the reply arrives, so a request sent during warm-up but
                // answered inside the window counts, with its full latency.
                if (self->measuring->load()) {
                    ++self->done;
                    // A complete reply with the wrong status or body is a failure but still adds a
                    // latency sample, so it is part of the request count too.
                    if (!ok) ++self->failures;
                    self->latencies->push_back(static_cast<float>(
                        std::chrono::duration<double, std::milli>(Clock::now() - self->sentAt)
                            .count()));
                }
                self->Next();
            });
    }
    void Broken() {
        // Nothing restarts the connection from here, so one break adds at most one failure and the
        // load goes on with one connection fewer.
        if (measuring->load()) ++failures;
    }
};

bool ConnectBlocking(tcp::socket& s, int port) {
    boost::system::error_code ec;
    s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)),
              ec);
    // Turns Nagle's algorithm off, so that small writes are not held back waiting for
    // acknowledgements and do not distort the latencies. Failing to set it counts as failing to
    // connect.
    if (!ec) s.set_option(tcp::no_delay(true), ec);
    return !ec;
}

// One request over a blocking socket, within a few seconds.
bool RoundTrip(tcp::socket& s, const std::string& request, bool wantErrcd) {
    boost::system::error_code ec;
    asio::write(s, asio::buffer(request), ec);
    if (ec) return false;
    std::vector<char> in(16384);
    std::size_t have = 0;
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < until) {
        have += s.read_some(asio::buffer(in.data() + have, in.size() - have), ec);
        if (ec) return false;
        bool ok = false;
        // Only one request is outstanding on this socket, so the first complete reply settles the
        // result.
        if (ResponseEnd(in.data(), have, wantErrcd, &ok) > 0) return ok;
        if (have == in.size()) return false;
    }
    return false;
}

Measure Run(int port, const Options& o, int busy, int idle, const RequestMaker& make,
            bool wantErrcd) {
    Measure m;
    // This context is never run: the idle sockets use blocking calls only and need it just for
    // construction.
    asio::io_context setup;
    // Idle connections: each made one request, then stays open and silent.
    std::vector<std::unique_ptr<tcp::socket>> idlers;
    std::random_device seeds;
    std::mt19937_64 rng((std::uint64_t{seeds()} << 32) | seeds());
    for (int i = 0; i < idle; ++i) {
        auto s = std::make_unique<tcp::socket>(setup);
        // The request is answered in full before the socket goes idle, so it has passed through
        // the server once as an established keep-alive connection.
        if (!ConnectBlocking(*s, port) || !RoundTrip(*s, make(rng), wantErrcd)) {
            ++m.idleLost;
            continue;
        }
        idlers.push_back(std::move(s));
    }

    const int threads = static_cast<int>(std::max<std::size_t>(o.clientCpus.size(), 1));
    // Declared before conns, so that at the end of Run the contexts outlive the vector of
    // connections whose sockets are bound to them.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (int t = 0; t < threads; ++t) loops.push_back(std::make_unique<asio::io_context>(1));
    std::vector<std::vector<float>> latencies(static_cast<std::size_t>(threads));
    // Reserved ahead to keep reallocation out of the measured window: 3 s with 4 threads gives
    // room for 225,000 samples per loop.
    for (auto& l : latencies) l.reserve(static_cast<std::size_t>(o.seconds * 300000 / threads));
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::atomic<long> budget{o.maxRequests};
    std::vector<std::shared_ptr<Busy>> conns;
    for (int i = 0; i < busy; ++i) {
        // Connections are dealt out in turn: 32 over 4 loops makes 8 on each, and a connection
        // stays on its loop for good.
        auto t = static_cast<std::size_t>(i % threads);
        // Seeds differ from run to run: a repeated "rand" would be refused as a replay.
        auto c = std::make_shared<Busy>(*loops[t], make, wantErrcd, seeds());
        c->latencies = &latencies[t];
        c->measuring = &measuring;
        c->stop = &stop;
        c->budget = &budget;
        if (!ConnectBlocking(c->socket, port)) {
            ++m.stalledBusy;
            continue;
        }
        conns.push_back(c);
    }
    // Posted before the threads start, because run() returns at once when its loop has no work.
    // Posting also makes the first Next run on the loop's own thread.
    for (auto& c : conns) asio::post(c->socket.get_executor(), [c] { c->Next(); });
    std::vector<std::thread> workers;
    for (auto& l : loops) {
        auto* io = l.get();
        workers.emplace_back([io] { io->run(); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // warm-up, not measured
    measuring = true;
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    measuring = false;
    // The sleep may overrun, so the rate is divided by the time that really passed and not by
    // o.seconds.
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    stop = true;
    // Replies still on their way finish within the grace; then the loops are stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto& l : loops) l->stop();
    // The counters in Busy and the latency vectors are not atomic. Joining makes the workers' last
    // writes visible here and rules out further ones.
    for (auto& w : workers) w.join();

    std::vector<float> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    for (auto& c : conns) {
        m.failures += c->failures;
        if (c->done == 0) ++m.stalledBusy;
    }
    m.requests = static_cast<long>(all.size());
    m.reqPerSec = static_cast<double>(m.requests) / elapsed;
    if (!all.empty()) {
        auto at = [&](double q) {
            // Rounds down to an index: for 1,000 samples the median is element 499 and the 99th
            // percentile element 989.
            auto k = static_cast<std::size_t>(q * static_cast<double>(all.size() - 1));
            // Puts the k-th smallest value in place without a full sort. It reorders all, which
            // does not disturb the second call.
            std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k), all.end());
            return static_cast<double>(all[k]);
        };
        m.p50ms = at(0.50);
        m.p99ms = at(0.99);
    }
    // Every idle connection must still be served.
    for (auto& s : idlers) {
        // Uses the same socket as at the start, so a server that closed it in the meantime makes
        // this fail.
        if (RoundTrip(*s, make(rng), wantErrcd)) {
            ++m.idleHeld;
        } else {
            ++m.idleLost;
        }
    }
    return m;
}

// The game server in a child process on the server cores; its port, or -1.
pid_t StartGameServer(const std::filesystem::path& dir, const Options& o, int* port) {
    // Carries the port number from the child to the parent, which also waits on it until the
    // server has started or the child is gone.
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        PinProcess(o.serverCpus);
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGTERM);
        // Must come before the server creates threads, as they inherit the mask. Otherwise SIGTERM
        // could end the process through one of them instead of being held for sigwait.
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        std::string error;
        std::shared_ptr<SqliteStore> store(SqliteStore::Open(DatabaseFile(dir), &error));
        // _exit skips the exit handlers and stdio buffers copied from the parent. The pipe closes
        // with the process, so the parent's read ends and the port becomes -1.
        if (!store) _exit(1);
        ServerOptions options;
        options.checkHead = kHead;
        options.checkTail = kTail;
        options.adorderDir = dir;
        options.threads = static_cast<int>(o.serverCpus.size());
        options.pinThreads = true;  // as nginx's workers are below
        options.keepAliveSec = 300;
        // The extra 1000 leaves room for the busy connections beside the idle ones: 11,000 by
        // default.
        options.maxConnections = o.idle + 1000;
        GameServer server(options, store);
        if (!server.LoadRankings(&error)) _exit(1);
        int bound = server.Start("127.0.0.1", 0);
        if (write(fds[1], &bound, sizeof bound) != sizeof bound) _exit(1);
        close(fds[1]);
        int sig = 0;
        // The main thread of the child sleeps here until the parent's Stop sends SIGTERM.
        sigwait(&signals, &sig);
        server.Stop();
        _exit(0);
    }
    // If the parent kept its copy of the write end, its read would never see end-of-file when the
    // child dies early, and would hang.
    close(fds[1]);
    *port = -1;
    if (read(fds[0], port, sizeof *port) != sizeof *port) *port = -1;
    close(fds[0]);
    return pid;
}

// Binding to port 0 lets the kernel choose. The acceptor closes on return, which frees the port
// for nginx to bind.
int FreeLoopbackPort() {
    asio::io_context io;
    tcp::acceptor a(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return a.local_endpoint().port();
}

// nginx answering every request with `reply`, on the server cores; its pid, or -1.
pid_t StartNginx(const std::filesystem::path& dir, const Options& o, const std::string& reply,
                 int* port) {
    *port = FreeLoopbackPort();
    std::filesystem::create_directories(dir / "nginx");
    const auto d = (dir / "nginx").string();
    std::string masks;
    for (int c : o.serverCpus) {
        // nginx reads these masks as binary with CPU 0 rightmost, so core 2 becomes 100 and core 3
        // becomes 1000. There is one mask per worker.
        std::string mask(static_cast<std::size_t>(c + 1), '0');
        mask[0] = '1';
        masks += " " + mask;
    }
    std::ofstream conf(dir / "nginx" / "nginx.conf");
    // With the daemon off, the nginx master stays the forked process itself, so the pid returned
    // here is the one Stop must signal.
    conf << "daemon off;\nmaster_process on;\nworker_processes " << o.serverCpus.size()
         << ";\nworker_cpu_affinity" << masks << ";\nworker_rlimit_nofile 30000;\n"
         << "pid " << d << "/nginx.pid;\nerror_log " << d << "/error.log error;\n"
         << "events { worker_connections 16384; use epoll; }\n"
         << "http {\n  access_log off;\n  keepalive_timeout 300s;\n"
         << "  keepalive_requests 100000000;\n"
         << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
         << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
         << "  scgi_temp_path " << d << "/scgi;\n"
         << "  server {\n    listen 127.0.0.1:" << *port << " backlog=4096;\n"
         << "    location / { default_type application/json; return 200 '" << reply << "'; }\n"
         << "  }\n}\n";
    conf.close();
    pid_t pid = fork();
    if (pid == 0) {
        PinProcess(o.serverCpus);
        execl(o.nginx.c_str(), o.nginx.c_str(), "-p", d.c_str(), "-c", (d + "/nginx.conf").c_str(),
              "-e", (d + "/error.log").c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. The parent notices through its connection attempts
        // running out.
        _exit(127);
    }
    // Ready once it accepts.
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < until) {
        // Each attempt uses a new socket, and a successful probe closes again on return.
        asio::io_context io;
        tcp::socket s(io);
        if (ConnectBlocking(s, *port)) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
}

void Stop(pid_t pid) {
    // This guard matters: kill with -1 would signal every process the user may signal, and with 0
    // the whole process group.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Waits until the process is really gone, which also keeps it from remaining as a zombie.
    waitpid(pid, nullptr, 0);
}

// Takes a copy because it sorts. With an even count it returns the upper of the two middle values:
// index 2 of 4.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each figure takes its own median, so the rate and the latencies printed together may come from
// different runs.
struct Series {
    std::vector<Measure> runs;
    double Rps() const {
        std::vector<double> v;
        for (const auto& m : runs) v.push_back(m.reqPerSec);
        return Median(v);
    }
    double P99() const {
        std::vector<double> v;
        for (const auto& m : runs) v.push_back(m.p99ms);
        return Median(v);
    }
    double P50() const {
        std::vector<double> v;
        for (const auto& m : runs) v.push_back(m.p50ms);
        return Median(v);
    }
};

void PrintRun(const char* server, const std::string& phase, int r, const Measure& m) {
    std::printf(
        "  %-6s %-26s run %d: %9.0f req/s  p50 %6.3f ms  p99 %6.3f ms  failures %ld"
        "  stalled %d  idle held %d lost %d\n",
        server, phase.c_str(), r + 1, m.reqPerSec, m.p50ms, m.p99ms, m.failures, m.stalledBusy,
        m.idleHeld, m.idleLost);
    // Shows progress after each run even when the output goes to a file or a pipe, where stdout is
    // fully buffered.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        std::string v = argv[i + 1];
        if (a == "--players") {
            // atoi gives 0 for text that is not a number, so such a value ends up at the lower
            // bound of 1000.
            o.players = std::clamp(std::atoi(v.c_str()), 1000, 5000000);
        } else if (a == "--seconds") {
            o.seconds = std::clamp(std::atof(v.c_str()), 0.5, 60.0);
        } else if (a == "--repeats") {
            o.repeats = std::clamp(std::atoi(v.c_str()), 1, 9);
        } else if (a == "--idle") {
            o.idle = std::clamp(std::atoi(v.c_str()), 0, 15000);
        } else if (a == "--server-cpus") {
            o.serverCpus = ParseNumberList(v);
        } else if (a == "--client-cpus") {
            o.clientCpus = ParseNumberList(v);
        } else if (a == "--phases") {
            o.phases = ParseNumberList(v);
        } else if (a == "--nginx") {
            o.nginx = v;
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.serverCpus.empty() || o.clientCpus.empty()) {
        std::fprintf(stderr, "--server-cpus and --client-cpus need at least one core each\n");
        return 2;
    }
    RaiseDescriptorLimit();
    // Writing to a connection the other side has closed then returns an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    // mkdtemp overwrites the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/zipfoot-load-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::filesystem::path dir(pattern);
    auto t0 = Clock::now();
    {
        // The store is destroyed at the end of this block, ahead of the fork in StartGameServer,
        // since an open SQLite connection must not be carried into a child.
        std::string error;
        std::unique_ptr<SqliteStore> store(SqliteStore::Open(DatabaseFile(dir), &error));
        if (!store) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // Times between 9.5 s and 30 s, wins skewed towards few.
        std::mt19937_64 rng(2024);
        std::vector<PlayerRow> rows;
        rows.reserve(static_cast<std::size_t>(o.players));
        for (int id = 1; id <= o.players; ++id) {
            PlayerRow p;
            p.id = static_cast<UserId>(id);
            p.timeScore = static_cast<std::int32_t>(rng() % 20500);
            // About half the players get a win score. The product of two draws favours small
            // values: 10 and 12 give 15, and the largest possible is 63 * 63 / 8 = 496.
            if (rng() % 2) p.winScore = static_cast<std::int32_t>((rng() % 64) * (rng() % 64) / 8);
            rows.push_back(std::move(p));
        }
        if (!store->ImportPlayers(rows)) {
            std::fprintf(stderr, "seeding failed\n");
            return 1;
        }
    }
    std::printf("seeded %d players in %.2f s\n", o.players,
                std::chrono::duration<double>(Clock::now() - t0).count());

    int port = -1;
    pid_t server = StartGameServer(dir, o, &port);
    if (server <= 0 || port <= 0) {
        std::fprintf(stderr, "the game server did not start\n");
        // The child may have forked and then failed, leaving a valid pid without a port, so it
        // still has to be reaped.
        Stop(server);
        return 1;
    }
    // nginx is forked after this point, which is why StartNginx pins its child to the server cores
    // again.
    PinProcess(o.clientCpus);

    // The reply nginx gives is as long as a getrank reply.
    std::string sample;
    {
        asio::io_context io;
        tcp::socket s(io);
        ConnectBlocking(s, port);
        std::mt19937_64 rng(1);
        // Player 777 exists in any run, because at least 1000 players are seeded.
        auto request =
            PostRequest("getrank_time.php", SignedBody({{"diu", "777"}}, RandomGuid(rng)));
        boost::system::error_code ec;
        asio::write(s, asio::buffer(request), ec);
        std::vector<char> in(4096);
        std::size_t have = 0;
        bool ok = false;
        std::size_t end = 0;
        // The buffer is tested before each read, so the loop ends on a complete reply, an error or
        // a full buffer, whichever comes first.
        while (!ec && (end = ResponseEnd(in.data(), have, true, &ok)) == 0 && have < in.size()) {
            have += s.read_some(asio::buffer(in.data() + have, in.size() - have), ec);
        }
        std::string_view text(in.data(), have);
        auto body = text.find("\r\n\r\n");
        if (body != std::string_view::npos)
            sample = std::string(text.substr(body + 4, end - body - 4));
    }
    // Filler of equal length: a 40-byte body becomes a brace, 38 x and a brace. It holds no quote,
    // which would end the quoted string in nginx.conf early.
    std::string nginxReply(sample.size(), 'x');
    if (nginxReply.size() >= 2) {
        nginxReply.front() = '{';
        nginxReply.back() = '}';
    }
    int nginxPort = -1;
    pid_t nginx = -1;
    if (o.nginx != "none" && access(o.nginx.c_str(), X_OK) == 0) {
        nginx = StartNginx(dir, o, nginxReply, &nginxPort);
        if (nginx <= 0)
            std::fprintf(stderr, "nginx did not start; see %s/nginx/error.log\n", pattern);
    }
    std::printf("game server pid %d on 127.0.0.1:%d, nginx %s, server cores", server, port,
                nginx > 0 ? ("on 127.0.0.1:" + std::to_string(nginxPort)).c_str() : "not run");
    for (int c : o.serverCpus) std::printf(" %d", c);
    std::printf(", client cores");
    for (int c : o.clientCpus) std::printf(" %d", c);
    std::printf(", %.1f s per run, median of %d runs; reply body %zu bytes\n", o.seconds, o.repeats,
                sample.size());
    std::fflush(stdout);

    const unsigned players = static_cast<unsigned>(o.players);
    // The remainder runs from 0 to players - 1, so adding 1 gives exactly the seeded ids.
    RequestMaker rank = [players](std::mt19937_64& rng) {
        return PostRequest(
            "getrank_time.php",
            SignedBody({{"diu", std::to_string(1 + rng() % players)}}, RandomGuid(rng)));
    };
    // Every entry improves a different player's seeded time (all above 9.5 s).
    auto nextPlayer = std::make_shared<std::atomic<unsigned>>(0);
    // The counter is shared by the loop threads and not reset between repeats, so a later run goes
    // on with the next ids. It sits behind a shared_ptr because std::function needs a copyable
    // callable and an atomic cannot be copied.
    RequestMaker entry = [players, nextPlayer](std::mt19937_64& rng) {
        unsigned id = 1 + nextPlayer->fetch_add(1) % players;
        return PostRequest(
            "entryrank_time.php",
            SignedBody({{"diu", std::to_string(id)}, {"score_time", "9000"}}, RandomGuid(rng)));
    };

    // make points to rank or entry in main, which outlive the phases.
    struct Phase {
        std::string name;
        int busy;
        int idle;
        const RequestMaker* make;
        bool withNginx;
    };
    // The position in this list is the number given to --phases, counted from 1, so reordering the
    // entries changes what the option selects.
    const std::vector<Phase> phases = {
        {"getrank 32 connections", 32, 0, &rank, true},
        {"getrank 256 connections", 256, 0, &rank, true},
        {"getrank 32 busy + " + std::to_string(o.idle) + " idle", 32, o.idle, &rank, true},
        {"entryrank 64 connections", 64, 0, &entry, false},
    };
    std::vector<Phase> chosen;
    for (int n : o.phases) {
        // Numbers outside the list are skipped without a message.
        if (n >= 1 && n <= static_cast<int>(phases.size())) chosen.push_back(phases[n - 1]);
    }
    std::map<std::string, Series> ours;
    std::map<std::string, Series> theirs;
    for (const auto& p : chosen) {
        for (int r = 0; r < o.repeats; ++r) {
            auto m = Run(port, o, p.busy, p.idle, *p.make, true);
            PrintRun("ours", p.name, r, m);
            ours[p.name].runs.push_back(m);
            if (p.withNginx && nginx > 0) {
                // Follows directly on the game server's run, so slow changes in the machine's
                // state affect both alike. The body check is off because the filler has no "errcd"
                // field.
                auto n = Run(nginxPort, o, p.busy, p.idle, *p.make, false);
                PrintRun("nginx", p.name, r, n);
                theirs[p.name].runs.push_back(n);
            }
        }
    }
    std::printf("\nmedians (%d runs each)\n", o.repeats);
    for (const auto& p : chosen) {
        const auto& s = ours[p.name];
        std::printf("%-30s ours %9.0f req/s  p50 %6.3f ms  p99 %6.3f ms", p.name.c_str(), s.Rps(),
                    s.P50(), s.P99());
        // Tested first because operator[] would insert an empty Series for a phase nginx did not
        // run.
        if (theirs.count(p.name)) {
            const auto& n = theirs[p.name];
            // A ratio above 1 means the game server handled more: 90,000 against 100,000 req/s
            // prints 0.90.
            std::printf("   nginx %9.0f req/s  p99 %6.3f ms   ratio %.2f", n.Rps(), n.P99(),
                        n.Rps() > 0 ? s.Rps() / n.Rps() : 0.0);
        }
        std::printf("\n");
    }
    // Both servers are stopped before the directory is removed, as their database, configuration
    // and logs lie in it.
    Stop(nginx);
    Stop(server);
    std::error_code ec;
    // The error_code overload does not throw on a file system error, so failing to clean up does
    // not change the exit status.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
