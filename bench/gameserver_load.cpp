// Load driver for the game server: stores 1,000,000 players, serves on 127.0.0.1, and drives
// getrank_time.php, entryrank_time.php and getranklist_time.php from several keep-alive client
// threads. Prints requests per second and p50/p99 latency per endpoint. Bounded in time and
// count; stops by itself.
//
//   gameserver_load [--players N] [--clients N] [--seconds S] [--max-requests N]
//                   [--server-cpus 0,1]
//
// The server's threads are pinned to --server-cpus (two cores by default) and the clients to the
// remaining cores, so the figures say what two cores serve.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/Crypto.h"
#include "engine/http/CurlHttpClient.h"
#include "services/gameserver/Form.h"
#include "services/gameserver/GameServer.h"
#include "services/gameserver/HttpLib.h"
#include "services/gameserver/SqliteStore.h"

using namespace gameserver;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kHead = "bench";
constexpr const char* kTail = "loadtest";

struct Options {
    int players = 1000000;
    int clients = 8;
    double seconds = 5.0;
    long maxRequests = 2000000;
    std::vector<int> serverCpus = {0, 1};
};

std::string SignedBody(Fields fields) {
    fields.emplace_back("rand", engine::NewGuid());
    std::vector<std::string_view> values;
    for (const auto& kv : fields) values.push_back(kv.second);
    fields.emplace_back("ck", RequestCheck(kHead, values, kTail));
    return engine::EncodeForm(fields);
}

bool PinTo(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct PhaseResult {
    long requests = 0;
    long failures = 0;
    double seconds = 0;
    double p50ms = 0;
    double p99ms = 0;
};

// Each client thread sends bodies made by make(thread, i) until time or count runs out.
template <class MakeBody>
PhaseResult RunPhase(int port, const Options& o, const std::string& endpoint, int bodiesPerClient,
                     MakeBody make) {
    std::atomic<long> sent{0};
    std::vector<std::vector<float>> latencies(static_cast<std::size_t>(o.clients));
    std::vector<long> failures(static_cast<std::size_t>(o.clients), 0);
    std::string path = "/ap/zipfoot/api/" + endpoint;
    // The clock starts once every client has made its bodies.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point start;
    Clock::time_point deadline;
    std::vector<std::thread> threads;
    for (int t = 0; t < o.clients; ++t) {
        threads.emplace_back([&, t] {
            // Bodies are made before the clock runs, so the figures measure the server.
            std::vector<std::string> bodies;
            for (int i = 0; i < bodiesPerClient; ++i) bodies.push_back(make(t, i));
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            auto& lat = latencies[static_cast<std::size_t>(t)];
            lat.reserve(200000);
            for (std::size_t i = 0; Clock::now() < deadline; ++i) {
                if (sent.fetch_add(1) >= o.maxRequests) break;
                auto t0 = Clock::now();
                auto res = client.Post(path.c_str(), bodies[i % bodies.size()],
                                       "application/x-www-form-urlencoded");
                auto t1 = Clock::now();
                if (!res || res->status != 200 ||
                    res->body.find("\"errcd\":0") == std::string::npos) {
                    if (failures[static_cast<std::size_t>(t)]++ == 0) {
                        std::fprintf(stderr, "first failure on %s at %.3f s after %zu: %s\n",
                                     endpoint.c_str(), Seconds(t0 - start), i,
                                     res ? res->body.substr(0, 80).c_str()
                                         : httplib::to_string(res.error()).c_str());
                    }
                }
                lat.push_back(static_cast<float>(Seconds(t1 - t0) * 1000.0));
            }
        });
    }
    while (ready.load() < o.clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    start = Clock::now();
    deadline = start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(o.seconds));
    go = true;
    for (auto& th : threads) th.join();
    PhaseResult r;
    r.seconds = Seconds(Clock::now() - start);
    std::vector<float> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    for (long f : failures) r.failures += f;
    r.requests = static_cast<long>(all.size());
    if (!all.empty()) {
        auto at = [&](double q) {
            auto k = static_cast<std::size_t>(q * static_cast<double>(all.size() - 1));
            std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k), all.end());
            return static_cast<double>(all[k]);
        };
        r.p50ms = at(0.50);
        r.p99ms = at(0.99);
    }
    return r;
}

void Print(const std::string& endpoint, const PhaseResult& r) {
    std::printf(
        "%-22s %8ld requests in %5.2f s = %8.0f req/s   p50 %6.3f ms   p99 %6.3f ms"
        "   failures %ld\n",
        endpoint.c_str(), r.requests, r.seconds,
        r.seconds > 0 ? static_cast<double>(r.requests) / r.seconds : 0.0, r.p50ms, r.p99ms,
        r.failures);
    std::fflush(stdout);
}

std::vector<int> ParseCpus(const std::string& text) {
    std::vector<int> cpus;
    std::size_t start = 0;
    while (start < text.size()) {
        auto comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (auto v = ParseInt(std::string_view(text).substr(start, comma - start), 0, 1023)) {
            cpus.push_back(static_cast<int>(*v));
        }
        start = comma + 1;
    }
    return cpus;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        std::string v = argv[i + 1];
        if (a == "--players") {
            o.players = std::clamp(std::atoi(v.c_str()), 1, 5000000);
        } else if (a == "--clients") {
            o.clients = std::clamp(std::atoi(v.c_str()), 1, 256);
        } else if (a == "--seconds") {
            o.seconds = std::clamp(std::atof(v.c_str()), 0.5, 120.0);
        } else if (a == "--max-requests") {
            o.maxRequests = std::clamp(std::atol(v.c_str()), 1L, 100000000L);
        } else if (a == "--server-cpus") {
            o.serverCpus = ParseCpus(v);
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    unsigned cores = std::thread::hardware_concurrency();
    bool pin = !o.serverCpus.empty() && cores >= o.serverCpus.size() + 2;

    char pattern[] = "/tmp/zipfoot-load-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::filesystem::path dir(pattern);
    std::string error;
    std::shared_ptr<SqliteStore> store(SqliteStore::Open(DatabaseFile(dir), &error));
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // Seed: times between 9.5 s and 30 s, wins skewed towards few.
    auto t0 = Clock::now();
    {
        std::mt19937 rng(2024);
        std::vector<PlayerRow> rows;
        rows.reserve(static_cast<std::size_t>(o.players));
        for (int id = 1; id <= o.players; ++id) {
            PlayerRow p;
            p.id = static_cast<UserId>(id);
            p.timeScore = static_cast<std::int32_t>(rng() % 20500);
            if (rng() % 2) p.winScore = static_cast<std::int32_t>((rng() % 64) * (rng() % 64) / 8);
            rows.push_back(std::move(p));
        }
        if (!store->ImportPlayers(rows)) {
            std::fprintf(stderr, "seeding failed\n");
            return 1;
        }
    }
    std::printf("seeded %d players in %.2f s\n", o.players, Seconds(Clock::now() - t0));

    ServerOptions options;
    options.checkHead = kHead;
    options.checkTail = kTail;
    options.adorderDir = dir;
    options.threads = o.clients + 2;
    options.logRequests = false;
    GameServer server(options, store);
    t0 = Clock::now();
    if (!server.LoadRankings(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("rank index loaded in %.2f s (%lld timed, %lld with wins)\n",
                Seconds(Clock::now() - t0), static_cast<long long>(server.TimeIndex().Size()),
                static_cast<long long>(server.WinsIndex().Size()));

    // The server's threads inherit the affinity of the thread that starts them.
    std::vector<int> clientCpus;
    if (pin) {
        for (int c = 0; c < static_cast<int>(cores); ++c) {
            if (std::find(o.serverCpus.begin(), o.serverCpus.end(), c) == o.serverCpus.end()) {
                clientCpus.push_back(c);
            }
        }
        PinTo(o.serverCpus);
    }
    int port = server.Start("127.0.0.1", 0);
    if (pin) PinTo(clientCpus);
    if (port <= 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("server on 127.0.0.1:%d, %s, %d client threads, %.1f s per phase\n", port,
                pin ? ("pinned to " + std::to_string(o.serverCpus.size()) + " cores").c_str()
                    : "not pinned",
                o.clients, o.seconds);

    auto randomUser = [&](std::mt19937& rng) {
        return std::to_string(1 + rng() % static_cast<unsigned>(o.players));
    };
    Print("getrank_time.php", RunPhase(port, o, "getrank_time.php", 2000, [&](int t, int i) {
              std::mt19937 rng(static_cast<unsigned>(t * 100003 + i));
              return SignedBody({{"diu", randomUser(rng)}});
          }));
    // Every entry improves a different player's time (until the bodies wrap around), so each
    // one writes the database and moves the player in the index: the expensive case.
    constexpr int kEntryBodies = 50000;
    Print("entryrank_time.php",
          RunPhase(port, o, "entryrank_time.php", kEntryBodies, [&](int t, int i) {
              auto uid = 1 + (static_cast<unsigned>(t) * kEntryBodies + static_cast<unsigned>(i)) %
                                 static_cast<unsigned>(o.players);
              return SignedBody({{"diu", std::to_string(uid)}, {"score_time", "9000"}});
          }));
    Print("getranklist_time.php",
          RunPhase(port, o, "getranklist_time.php", 2000, [&](int t, int i) {
              std::mt19937 rng(static_cast<unsigned>(t * 7919 + i));
              return SignedBody({{"diu", randomUser(rng)}, {"limit", "100"}});
          }));
    server.Stop();
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
