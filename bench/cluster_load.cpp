// getrank and entryrank through nginx in front of three game servers on PostgreSQL and Redis, and
// against one game server on SQLite, in the same run with the same client.
//
// Starts a private PostgreSQL and redis-server (as tests/support does: temporary folder, unused
// loopback ports, PostgreSQL as the "postgres" user when run as root), seeds --players players
// into PostgreSQL and into a SQLite file, starts three zipfoot-gameserver processes on the shared
// stores behind nginx and one on the SQLite file, then drives each with --connections keep-alive
// connections (a thread each, every body signed and unique):
//   getrank_time.php for random players, entryrank_time.php with every entry improving a time.
// Prints requests per second, p50 and p99 per phase and target, the median over --repeats, and
// the ratio cluster / single. Bounded in time; loopback only; stops everything it started.
//
//   cluster_load [--players N] [--seconds S] [--repeats N] [--connections N]
//                [--server-cpus 2,3,4,5] [--client-cpus 6,7,8,9]
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GameServerLoad.h"
#include "engine/Crypto.h"
#include "services/gameserver/Form.h"
#include "services/gameserver/HttpLib.h"
#include "services/gameserver/PostgresStore.h"
#include "services/gameserver/SqliteStore.h"
#include "support/LoopbackPort.h"
#include "support/SharedStores.h"

using namespace gameserver;
using namespace bench_load;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// main clamps the numbers to their ranges. An empty CPU list means no pinning.
struct Options {
    int players = 1000000;
    double seconds = 3;
    int repeats = 3;
    int connections = 64;
    std::vector<int> serverCpus;
    std::vector<int> clientCpus;
};

// A child process that is stopped with SIGTERM (then SIGKILL) when the object goes.
struct Child {
    // -1 means there is no process to stop: nothing was started, fork failed, or the child was
    // moved to another object.
    pid_t pid = -1;
    Child() = default;
    // The parent returns right after fork and does not learn whether the program could be started;
    // WaitForHttp finds that out later.
    Child(const std::vector<std::string>& argv, const std::string& log,
          const std::vector<int>& cpus, const std::vector<std::string>& env = {}) {
        pid = fork();
        if (pid == 0) {
            // Done before execv because the CPU mask survives it, so the server and the threads it
            // starts stay on the given CPUs.
            PinProcess(cpus);
            FILE* f = std::fopen(log.c_str(), "w");
            if (f) {
                // Both streams go to the log, which keeps server output out of the printed
                // results. If the log cannot be opened, the child keeps the parent's streams.
                dup2(fileno(f), STDOUT_FILENO);
                dup2(fileno(f), STDERR_FILENO);
            }
            // putenv keeps the pointer rather than a copy. The strings belong to the child's copy
            // of env, which lasts until execv replaces the process.
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            // execv needs a null pointer at the end of the list. It also does no PATH search, so
            // the first entry has to be a path to the program.
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached when execv failed. _exit skips the exit handlers and buffered output the
            // child copied from the parent; exit would run and write them a second time.
            _exit(127);
        }
    }
    // servers moves its elements when it grows. The source has to be reset to -1, or its
    // destructor would stop the server that was just started.
    Child(Child&& o) noexcept : pid(std::exchange(o.pid, -1)) {}
    // Polls for up to 300 × 10 ms, about 3 s, for the child to end by itself before killing it.
    // The waitpid calls also reap it, so no zombie stays behind.
    ~Child() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 300; ++i) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// Tries with a new client and a 200 ms connect timeout, pausing 100 ms between tries, until
// /status answers 200. Asked through nginx, a 200 shows that a game server behind it was reached
// as well.
bool WaitForHttp(int port, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(0, 200000);
        if (auto r = c.Get("/status"); r && r->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The rate and both percentiles come from successful requests; failed ones are counted apart and
// have no latency here.
struct Result {
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    long failures = 0;
};

// Each connection's state across repeats, per target: the entries it has still to improve.
struct EntryState {
    // Indexed by connection number, so a thread changes its own two slots and needs no lock.
    // Starting again at each repeat would send times that are no longer improvements.
    std::vector<int> nextMs;  // per connection
    std::vector<int> nextUser;
};

// Measures one phase against one port. The threads wait for a common start, collect latencies in
// vectors of their own, and the results are merged after all have been joined, so no lock slows
// the requests.
Result Drive(int port, const Options& o, bool entries, EntryState& state) {
    std::vector<std::vector<float>> latencies(static_cast<std::size_t>(o.connections));
    std::atomic<long> failures{0};
    std::atomic<bool> go{false};
    const int players = o.players;
    std::vector<std::thread> threads;
    for (int t = 0; t < o.connections; ++t) {
        // All but t is captured by reference, which holds because the threads are joined before
        // Drive returns. t has to be a copy, since the loop goes on changing it.
        threads.emplace_back([&, t] {
            // The mask applies to the calling thread, so the main thread, which forks the servers,
            // is not confined to the client CPUs.
            PinProcess(o.clientCpus);
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(5);
            // Threads draw different players, and a repeat on the same port draws the same ones
            // again. The bodies still differ, because NewGuid gives each a new one-use value.
            std::mt19937 rng(static_cast<unsigned>(t * 7919 + port));
            auto& lat = latencies[static_cast<std::size_t>(t)];
            // Room is set aside before the start so that growing the vector does not disturb the
            // first 200000 measurements.
            lat.reserve(200000);
            while (!go.load()) std::this_thread::yield();
            const auto until = Clock::now() + std::chrono::duration<double>(o.seconds);
            // Bounded in count as well as in time.
            for (int n = 0; n < 2000000 && Clock::now() < until; ++n) {
                std::string endpoint;
                std::string body;
                if (entries) {
                    // This connection's players are t+1, t+1+connections, ...; each round over
                    // them enters a time 1 ms faster than the round before.
                    int& user = state.nextUser[static_cast<std::size_t>(t)];
                    int& ms = state.nextMs[static_cast<std::size_t>(t)];
                    // With 64 connections and 1000000 players, connection 0 enters 1, 65, 129 and
                    // so on, 15625 players in all, then returns to 1 with 9399 instead of 9400. No
                    // two connections ever enter for the same player.
                    if (user > players) {
                        user = t + 1;
                        --ms;
                    }
                    endpoint = "/ap/zipfoot/api/entryrank_time.php";
                    // The time sent stops at 8200 ms. From 9400 that floor is reached after 1200
                    // full rounds over a connection's players; beyond it entries would no longer
                    // improve.
                    body = SignedBody({{"diu", std::to_string(user)},
                                       {"score_time", std::to_string(std::max(ms, 8200))}},
                                      engine::NewGuid());
                    // Moves on before the request is sent, so a failed entry is not tried again in
                    // this round.
                    user += o.connections;
                } else {
                    endpoint = "/ap/zipfoot/api/getrank_time.php";
                    // Gives ids from 1 to players, the same range that main seeds.
                    body = SignedBody({{"diu", std::to_string(1 + rng() % players)}},
                                      engine::NewGuid());
                }
                // The clock starts after the body was built and signed. That work is left out of
                // the latencies but does lower the requests per second.
                const auto start = Clock::now();
                auto r = c.Post(endpoint.c_str(), body, "application/x-www-form-urlencoded");
                const float ms =
                    std::chrono::duration<float, std::milli>(Clock::now() - start).count();
                // An HTTP 200 is not enough: the body must also carry error code 0, so a refusal
                // sent with status 200 counts as a failure.
                if (!r || r->status != 200 || r->body.find("\"errcd\":0") == std::string::npos) {
                    failures.fetch_add(1);
                } else {
                    lat.push_back(ms);
                }
            }
        });
    }
    // Taken just before the threads are let go, so creating them is not counted. The time runs
    // until the last join and so includes requests still under way when the period ended.
    const auto start = Clock::now();
    go = true;
    for (auto& th : threads) th.join();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<float> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Result res;
    res.failures = failures.load();
    res.perSecond = static_cast<double>(all.size()) / took;
    if (!all.empty()) {
        // Picks values from the sorted list by position, without interpolating: of 200 latencies,
        // p50 is the one at index 100 and p99 the one at index 198.
        res.p50Ms = all[all.size() / 2];
        res.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return res;
}

// Works on a copy, so the caller's list keeps its order. An even count gives the upper of the two
// middle values: for 1, 2, 3, 4 the result is 3.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Settings common to all the game servers. The check texts must be those SignedBody signs with, or
// requests would be refused.
std::string ServerSettings(int port, const nlohmann::json& extra) {
    nlohmann::json s = {{"listen", "127.0.0.1:" + std::to_string(port)},
                        {"requestCheckHead", kHead},
                        {"requestCheckTail", kTail},
                        {"threads", 2},
                        {"replayMemory", 4000000},
                        {"newUserBurst", 1000000}};
    // Entries in extra replace those above: the cluster servers pass 8 threads and override the 2
    // given here.
    s.update(extra);
    return s.dump(2);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--players") {
            // Text that is not a number reads as 0 and becomes 1000. That lower bound is above the
            // 512 connections allowed, so the first player of each connection, t + 1, always
            // exists.
            o.players = std::clamp(std::atoi(v.c_str()), 1000, 5000000);
        } else if (a == "--seconds") {
            o.seconds = std::clamp(std::atof(v.c_str()), 0.5, 60.0);
        } else if (a == "--repeats") {
            o.repeats = std::clamp(std::atoi(v.c_str()), 1, 20);
        } else if (a == "--connections") {
            o.connections = std::clamp(std::atoi(v.c_str()), 1, 512);
        } else if (a == "--server-cpus") {
            o.serverCpus = ParseNumberList(v);
        } else if (a == "--client-cpus") {
            o.clientCpus = ParseNumberList(v);
        } else {
            std::fprintf(stderr,
                         "usage: cluster_load [--players N] [--seconds S] [--repeats N] "
                         "[--connections N] [--server-cpus LIST] [--client-cpus LIST]\n");
            return 2;
        }
    }
    // Writing to a connection the server has closed would otherwise end this process by signal,
    // and the destructors that stop the servers would not run.
    std::signal(SIGPIPE, SIG_IGN);
    // The server program is looked for beside this one, whatever the working directory is.
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string exe = (bin / "zipfoot-gameserver").string();
    if (access(exe.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "cluster_load: %s is missing; build it first\n", exe.c_str());
        return 1;
    }
    std::string nginx = access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "";
    if (nginx.empty()) {
        std::fprintf(stderr, "cluster_load: nginx is missing (scripts/setup.sh --bench)\n");
        return 1;
    }
    // Order of declaration matters: tmp, pg and redis come before servers and are therefore
    // destroyed after it. The game servers and nginx stop first, then the stores, and the folder
    // they write to goes last, on early returns too.
    testing_support::TempDir tmp("cluster-load");
    const fs::path dir = tmp.dir();
    testing_support::PostgresServer pg;
    if (!pg.ok()) {
        std::fprintf(stderr, "cluster_load: %s\n", pg.why().c_str());
        return 1;
    }
    testing_support::RedisServer redis;
    if (!redis.ok()) {
        std::fprintf(stderr, "cluster_load: %s\n", redis.why().c_str());
        return 1;
    }
    if (!pg.NewDatabase("zipfoot")) return 1;
    const std::string conninfo = pg.ConnInfo("zipfoot");

    {
        // The fixed seed gives the same players on each run, and both stores import the same rows,
        // so the two targets answer from equal data.
        std::mt19937_64 rng(2024);
        std::vector<PlayerRow> rows;
        rows.reserve(static_cast<std::size_t>(o.players));
        for (int id = 1; id <= o.players; ++id) {
            PlayerRow p;
            p.id = static_cast<UserId>(id);
            p.timeScore = static_cast<std::int32_t>(rng() % 20500);  // times of 9.5 s and slower
            // About half the players get a win score. The product of two draws favours small
            // values and reaches at most 63 × 63 / 8 = 496.
            if (rng() % 2) p.winScore = static_cast<std::int32_t>((rng() % 64) * (rng() % 64) / 8);
            rows.push_back(p);
        }
        const auto t0 = Clock::now();
        std::string error;
        // Placed in the folder that the single server gets as dataDir, which is how it finds these
        // players. The store object goes out of scope with this block, before that server starts.
        auto sqlite = SqliteStore::Open(DatabaseFile(dir), &error);
        if (!sqlite || !sqlite->ImportPlayers(rows)) {
            std::fprintf(stderr, "cluster_load: cannot seed SQLite: %s\n", error.c_str());
            return 1;
        }
        const auto t1 = Clock::now();
        auto postgres = PostgresStore::Open(conninfo, 1, &error);
        if (!postgres || !postgres->ImportPlayers(rows)) {
            std::fprintf(stderr, "cluster_load: cannot seed PostgreSQL: %s\n", error.c_str());
            return 1;
        }
        std::printf("seeded %d players: SQLite %.1f s, PostgreSQL %.1f s\n", o.players,
                    std::chrono::duration<double>(t1 - t0).count(),
                    std::chrono::duration<double>(Clock::now() - t1).count());
    }

    const int singlePort = testing_support::UnusedLoopbackPort();
    // The temporary stream closes at the end of this statement, so the settings are fully written
    // before the server reads them.
    std::ofstream(dir / "single.json") << ServerSettings(singlePort, {{"dataDir", dir.string()}});
    std::vector<int> clusterPorts;
    std::vector<Child> servers;
    servers.emplace_back(
        std::vector<std::string>{exe, "--settings", (dir / "single.json").string()},
        (dir / "single.log").string(), o.serverCpus);
    // The three differ in port, settings file and log; database and Redis address are shared, so
    // any of them can answer for any player.
    for (int i = 0; i < 3; ++i) {
        int port = testing_support::UnusedLoopbackPort();
        clusterPorts.push_back(port);
        auto file = dir / ("node" + std::to_string(i) + ".json");
        std::ofstream(file) << ServerSettings(port, {{"storage", "postgres"},
                                                     {"postgres", conninfo},
                                                     {"postgresConnections", 8},
                                                     {"rankIndex", "redis"},
                                                     {"redis", redis.Address()},
                                                     // A rank read waits for Redis on its
                                                     // loop's thread: more loops keep busy.
                                                     {"threads", 8}});
        servers.emplace_back(std::vector<std::string>{exe, "--settings", file.string()},
                             (dir / ("node" + std::to_string(i) + ".log")).string(), o.serverCpus);
        // The first builds the Redis index; the others find it built.
        if (i == 0 && !WaitForHttp(port, 300)) {
            std::fprintf(stderr, "cluster_load: the first cluster server did not start\n");
            return 1;
        }
    }
    const int lbPort = testing_support::UnusedLoopbackPort();
    {
        // The enclosing block closes the file before nginx is started; otherwise nginx could read
        // a configuration still partly in the buffer.
        std::ofstream conf(dir / "nginx.conf");
        // The pid file, logs and temporary folders named here all lie in the run's own folder,
        // apart from any nginx the system runs.
        conf << "worker_processes 2;\npid " << (dir / "nginx.pid").string() << ";\nerror_log "
             << (dir / "nginx-error.log").string()
             << " warn;\nevents { worker_connections 4096; }\nhttp {\n  access_log off;\n"
             << "  client_body_temp_path " << (dir / "body").string() << ";\n"
             << "  proxy_temp_path " << (dir / "proxy").string() << ";\n"
             << "  upstream game {\n";
        for (int p : clusterPorts) conf << "    server 127.0.0.1:" << p << ";\n";
        // Reusing connections to the game servers takes all three settings: keepalive, HTTP/1.1
        // and an empty Connection header. Without them nginx would open a new connection per
        // request, and that cost would be measured too.
        conf << "    keepalive 256;\n  }\n  server {\n    listen 127.0.0.1:" << lbPort
             << ";\n    location / {\n      proxy_pass http://game;\n"
             << "      proxy_http_version 1.1;\n      proxy_set_header Connection \"\";\n"
             << "    }\n  }\n}\n";
    }
    // "daemon off" keeps nginx in the foreground. Otherwise the forked process would exit at once
    // and Child would hold the pid of a process that is gone, leaving nginx running.
    servers.emplace_back(
        std::vector<std::string>{nginx, "-p", dir.string(), "-c", (dir / "nginx.conf").string(),
                                 "-e", (dir / "nginx-error.log").string(), "-g", "daemon off;"},
        (dir / "nginx.log").string(), o.serverCpus);
    // The loop that started them waited for the first one alone; here the other two must answer as
    // well before anything is measured.
    for (int port : clusterPorts) {
        if (!WaitForHttp(port, 300)) {
            std::fprintf(stderr, "cluster_load: a cluster server did not start\n");
            return 1;
        }
    }
    if (!WaitForHttp(singlePort, 300) || !WaitForHttp(lbPort, 30)) {
        std::fprintf(stderr, "cluster_load: the single server or nginx did not start\n");
        return 1;
    }
    std::printf("%d connections, %.1f s per measurement, %d repeats\n", o.connections, o.seconds,
                o.repeats);

    struct Target {
        const char* name;
        int port;
        EntryState entries;
    };
    // Index 0 is the single server and 1 the cluster; the ratio at the end relies on this order.
    Target targets[2] = {{"single SQLite server", singlePort, {}},
                         {"3 servers behind nginx", lbPort, {}}};
    for (auto& t : targets) {
        // 9400 ms lies below the seeded times, which start at 9.5 s, so the first round already
        // improves them. Connection c begins with player c + 1.
        t.entries.nextMs.assign(static_cast<std::size_t>(o.connections), 9400);
        for (int c = 0; c < o.connections; ++c) t.entries.nextUser.push_back(c + 1);
    }
    const char* phases[2] = {"getrank", "entryrank"};
    // The first index is the phase and the second the target, here and in failures.
    std::vector<double> perSecond[2][2], p50[2][2], p99[2][2];
    long failures[2][2] = {};
    // Phases and targets alternate within a repeat, so a slow spell of the machine is less likely
    // to fall on one target alone.
    for (int r = 0; r < o.repeats; ++r) {
        for (int ph = 0; ph < 2; ++ph) {
            for (int t = 0; t < 2; ++t) {
                Result res = Drive(targets[t].port, o, ph == 1, targets[t].entries);
                std::printf(
                    "  run %d %-9s %-24s %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  "
                    "failures %ld\n",
                    r + 1, phases[ph], targets[t].name, res.perSecond, res.p50Ms, res.p99Ms,
                    res.failures);
                std::fflush(stdout);
                perSecond[ph][t].push_back(res.perSecond);
                p50[ph][t].push_back(res.p50Ms);
                p99[ph][t].push_back(res.p99Ms);
                failures[ph][t] += res.failures;
            }
        }
    }
    std::printf("\nmedians of %d runs, %d players:\n", o.repeats, o.players);
    std::printf(
        "| phase | target | req/s | p50 ms | p99 ms | failures |\n|---|---|---|---|---|---|\n");
    for (int ph = 0; ph < 2; ++ph) {
        for (int t = 0; t < 2; ++t) {
            std::printf("| %s | %s | %.0f | %.2f | %.2f | %ld |\n", phases[ph], targets[t].name,
                        Median(perSecond[ph][t]), Median(p50[ph][t]), Median(p99[ph][t]),
                        failures[ph][t]);
        }
    }
    // Asks the servers directly, since nginx would pick one of the three for each request.
    for (int port : clusterPorts) {
        httplib::Client c("127.0.0.1", port);
        if (auto r = c.Get("/status"); r && r->status == 200) {
            // With exceptions turned off, a body that is not JSON gives a value that is not an
            // object, and the line below prints "?" for it.
            auto j = nlohmann::json::parse(r->body, nullptr, false);
            std::printf(
                "cluster server %d rankings: %s shared guard: %s refused: %s\n", port,
                j.is_object() ? j["players"].dump().c_str() : "?",
                j.is_object() ? j.value("sharedGuard", nlohmann::json()).dump().c_str() : "?",
                j.is_object() ? j["api"]["refused"].dump().c_str() : "?");
        }
    }
    for (int ph = 0; ph < 2; ++ph) {
        // Above 1 the cluster served more requests per second. The divisor is kept at 1 or more,
        // so a single server with no successful request does not cause a division by zero.
        std::printf("%s: cluster / single = %.2f\n", phases[ph],
                    Median(perSecond[ph][1]) / std::max(1.0, Median(perSecond[ph][0])));
    }
    return 0;
}
