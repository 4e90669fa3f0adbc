// Game servers on the same PostgreSQL and Redis share their "rand" values and win paces: a request
// one server took is a replay to every other, a player's wins keep one pace however they are
// spread over the servers (also when two servers take them at the same moment), and while Redis
// is away each server keeps its own guard and pace.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "SharedStoreRig.h"
#include "services/gameserver/SharedGuard.h"

namespace gameserver {
namespace {

using nlohmann::json;
using testing::Eventually;
using testing::Node;

constexpr std::int32_t kBurst = 3;
// Old players were created this long ago and never reported a win: the pace owes them many.
constexpr std::int64_t kOldPlayerAgeSeconds = 86400;

std::int64_t NowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

json Status(Node& n) {
    return json::parse(n.server->StatusJson());
}

class SharedGuardTest : public testing::SharedStoreTest {
  protected:
    // A server sharing its guard and pace, with a small win burst; its log lines go to `log`.
    std::unique_ptr<Node> Server(std::vector<std::string>* log = nullptr) {
        return RedisNode(nullptr, [this, log](ServerOptions& o) {
            o.winBurst = kBurst;
            if (log) {
                o.log = [this, log](const std::string& line) {
                    std::lock_guard lock(logMutex_);
                    log->push_back(line);
                };
            }
        });
    }

    int Lines(const std::vector<std::string>& log, const std::string& part) {
        std::lock_guard lock(logMutex_);
        int n = 0;
        for (const auto& line : log) n += line.find(part) != std::string::npos;
        return n;
    }

    // Players made before the servers start, who are then an old player's age.
    std::vector<std::string> OldPlayers(int count) {
        std::vector<std::string> ids;
        {
            auto maker = QueryNode();
            for (int i = 0; i < count; ++i) ids.push_back(maker->NewUser());
        }
        for (const auto& id : ids) {
            EXPECT_TRUE(Sql("UPDATE users SET created = created - $2 WHERE id = $1",
                            PgParams().Int(std::stoi(id)).Int(kOldPlayerAgeSeconds)));
        }
        return ids;
    }

    bool Sql(const char* sql, const PgParams& params) {
        std::string error;
        auto conn = PgConnection::Connect(ConnInfo(), &error);
        EXPECT_TRUE(conn) << error;
        return conn && conn->Run("test", sql, params).Ok();
    }

    std::int64_t Wins(const std::string& user) {
        std::string error;
        auto conn = PgConnection::Connect(ConnInfo(), &error);
        if (!conn) return -1;
        auto r = conn->Run("wins", "SELECT COALESCE(win_score, 0) FROM users WHERE id = $1",
                           PgParams().Int(std::stoi(user)));
        return r.Ok() ? r.Int(0, 0) : -1;
    }

    std::mutex logMutex_;
};

std::string RandOf(const Fields& signedFields) {
    for (const auto& [key, value] : signedFields) {
        if (key == "rand") return value;
    }
    return {};
}

struct Request {
    std::string endpoint;
    Fields fields;
};

TEST_F(SharedGuardTest, ARequestOneServerTookIsAReplayToAnother) {
    auto a = Server();
    auto b = Server();
    const std::string user = a->NewUser();
    const std::vector<Request> requests = {
        {"newuid.php", {{"os", "Linux"}, {"dvname", "desk"}, {"lang_jp", "0"}}},
        {"loginlog.php", {{"diu", user}, {"play_cnt", "3"}, {"coins", "10"}, {"levels", "1"}}},
        {"entryrank_time.php", {{"diu", user}, {"score_time", "9500"}}},
        {"entryrank_win.php", {{"diu", user}, {"score_win", "2"}}},  // a rise: the pace's script
        {"updatelbname.php", {{"diu", user}, {"lbname", "twice"}}},
        {"getrank_time.php", {{"diu", user}}},
        {"getranklist_win.php", {{"diu", user}, {"limit", "5"}}},
        {"check_pbox.php", {{"diu", user}}},
    };
    auto redis = Redis();
    for (const auto& r : requests) {
        SCOPED_TRACE(r.endpoint);
        const Fields signedFields = testing::Signed(r.fields);
        const std::string body = testing::Encode(signedFields);
        EXPECT_EQ(a->Post(r.endpoint, body)["errcd"], kOk);
        EXPECT_EQ(b->Post(r.endpoint, body)["errcd"], kReplayed) << "the same bytes to another";
        EXPECT_EQ(a->Post(r.endpoint, body)["errcd"], kReplayed) << "the same bytes again";
        EXPECT_EQ(b->Call(r.endpoint, r.fields)["errcd"], kOk) << "signed afresh";
        // Redis holds the value for the replay window, then lets it go.
        auto ttl = redis->Command({"PTTL", SharedRandKey("zipfoot:", RandOf(signedFields))});
        ASSERT_TRUE(ttl);
        EXPECT_GT(ttl->integer, 0);
        EXPECT_LE(ttl->integer, ServerOptions().replayWindowSec * 1000);
    }
    auto ttl =
        redis->Command({"TTL", SharedPaceKey("zipfoot:", static_cast<UserId>(std::stoi(user)))});
    ASSERT_TRUE(ttl);
    EXPECT_GT(ttl->integer, 0);
    EXPECT_LE(ttl->integer, 86400);
    EXPECT_EQ(Status(*a)["sharedGuard"], json({{"degraded", false}, {"unanswered", 0}}));
}

struct Step {
    char server;  // 'A' or 'B'
    std::int32_t wins;
    int errcd;
};

struct PaceCase {
    const char* name;
    bool oldPlayer;  // else created on A while both servers run
    std::vector<Step> steps;
};

// Each case runs twice, on fresh players: sent to the servers its steps name, then every step to
// A alone. Both must give the verdicts of the table, which are the pace of one server.
TEST_F(SharedGuardTest, WinsSentToTwoServersKeepTheOnePaceOfOneServer) {
    const std::vector<PaceCase> cases = {
        {"a new player's burst is spent on either server",
         false,
         {{'B', kBurst + 1, kImplausible},
          {'B', kBurst, kOk},
          {'A', 2 * kBurst + 1, kImplausible},
          {'A', 2 * kBurst, kOk},
          {'B', 3 * kBurst + 1, kImplausible},
          {'B', 3 * kBurst, kOk},
          {'A', 2, kOk}}},  // fewer keep the held count
        {"the wins owed since long ago are taken once, on whichever server is first",
         true,
         {{'A', 100, kOk},
          {'B', 200, kImplausible},
          {'B', 100 + kBurst + 1, kImplausible},
          {'B', 100 + kBurst, kOk},
          {'A', 100 + 2 * kBurst + 1, kImplausible},
          {'A', 100 + 2 * kBurst, kOk}}},
    };
    auto old = OldPlayers(2 * static_cast<int>(cases.size()));
    auto a = Server();
    auto b = Server();
    int nextOld = 0;
    for (const auto& c : cases) {
        for (bool spread : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (spread ? ", on two servers" : ", on one server"));
            const std::string user = c.oldPlayer ? old[nextOld++] : a->NewUser();
            for (const auto& step : c.steps) {
                Node& n = spread && step.server == 'B' ? *b : *a;
                auto r = n.Call("entryrank_win.php",
                                {{"diu", user}, {"score_win", std::to_string(step.wins)}});
                EXPECT_EQ(r["errcd"], step.errcd) << step.server << " offered " << step.wins;
            }
        }
    }
}

TEST_F(SharedGuardTest, TwoServersTakingOnePlayersWinsAtOnceKeepOnePace) {
    const std::string user = OldPlayers(1)[0];
    const std::int64_t created = NowSeconds() - kOldPlayerAgeSeconds;
    auto a = Server();
    auto b = Server();
    // The wins the pace owes the player since its creation; only one rise may take them.
    const std::int32_t owed =
        static_cast<std::int32_t>(kOldPlayerAgeSeconds * 1000 / FastestPossibleTimeMs());
    auto first =
        a->Call("entryrank_win.php", {{"diu", user}, {"score_win", std::to_string(kBurst + owed)}});
    ASSERT_EQ(first["errcd"], kOk);
    std::atomic<std::int32_t> latest = first.value("score", 0);
    // Then eight devices of the player at once, half on each server, each sending the latest
    // count any of them saw: half claiming the owed wins again, half adding the burst.
    std::atomic<int> rises{1};
    std::atomic<int> refused{0};
    std::vector<std::thread> devices;
    for (int t = 0; t < 8; ++t) {
        const bool greedy = t % 4 < 2;
        devices.emplace_back([&, greedy, port = (t % 2 ? b : a)->port] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            for (int i = 0; i < 10; ++i) {
                const std::int32_t offer = latest + kBurst + (greedy ? owed : 0);
                const Fields fields = {{"diu", user}, {"score_win", std::to_string(offer)}};
                auto res = client.Post("/ap/zipfoot/api/entryrank_win.php",
                                       testing::Encode(testing::Signed(fields)),
                                       "application/x-www-form-urlencoded");
                ASSERT_TRUE(res);
                auto r = json::parse(res->body, nullptr, false);
                if (r.value("errcd", -1) != kOk) {
                    ASSERT_EQ(r.value("errcd", -1), kImplausible) << r.dump();
                    ++refused;
                    continue;
                }
                if (r.value("retcode", 0) == 1) ++rises;
                std::int32_t seen = latest;
                const std::int32_t score = r.value("score", 0);
                while (seen < score && !latest.compare_exchange_weak(seen, score)) {
                }
            }
        });
    }
    for (auto& d : devices) d.join();
    // Each rise may add the burst, and all of them together what time allowed since creation.
    const std::int64_t allowed =
        rises * kBurst + (NowSeconds() + 1 - created) * 1000 / FastestPossibleTimeMs();
    EXPECT_GT(rises, 1) << "the burst is taken";
    EXPECT_GE(refused, 40) << "the owed wins are never taken twice";
    EXPECT_LE(Wins(user), allowed) << rises << " rises";
}

TEST_F(SharedGuardTest, WhileRedisIsAwayEachServerKeepsItsOwnGuardAndPace) {
    std::vector<std::string> log;
    auto a = Server(&log);
    auto b = Server();
    const std::string user = a->NewUser();
    const Fields rank = {{"diu", user}};
    auto body = [&] { return testing::Encode(testing::Signed(rank)); };
    const std::string before = body();
    ASSERT_EQ(a->Post("getrank_time.php", before)["errcd"], kOk);

    redis_.Kill();
    EXPECT_EQ(a->Post("getrank_time.php", before)["errcd"], kReplayed) << "taken before";
    const std::string during = body();
    EXPECT_EQ(a->Post("getrank_time.php", during)["errcd"], kOk);
    EXPECT_EQ(a->Post("getrank_time.php", during)["errcd"], kReplayed);
    // B never saw it and cannot ask anyone: it takes it, as a server alone would.
    EXPECT_EQ(b->Post("getrank_time.php", during)["errcd"], kOk);
    // The pace is A's own: the burst since it created the player.
    EXPECT_EQ(a->Call("entryrank_win.php", {{"diu", user}, {"score_win", "4"}})["errcd"],
              kImplausible);
    EXPECT_EQ(a->Call("entryrank_win.php", {{"diu", user}, {"score_win", "3"}})["errcd"], kOk);
    EXPECT_EQ(Lines(log, "does not answer"), 1) << "once, not per request";
    EXPECT_EQ(Status(*a)["sharedGuard"]["degraded"], true);

    ASSERT_TRUE(redis_.Restart());  // empty
    for (Node* n : {a.get(), b.get()}) {
        EXPECT_TRUE(Eventually([&] {
            n->Call("getrank_time.php", rank);
            return Status(*n)["sharedGuard"]["degraded"] == false;
        }));
    }
    EXPECT_EQ(a->Post("getrank_time.php", during)["errcd"], kReplayed) << "A still knows it";
    const std::string after = body();
    EXPECT_EQ(b->Post("getrank_time.php", after)["errcd"], kOk);
    EXPECT_EQ(a->Post("getrank_time.php", after)["errcd"], kReplayed) << "shared again";
    EXPECT_EQ(a->Call("entryrank_win.php", {{"diu", user}, {"score_win", "7"}})["errcd"],
              kImplausible)
        << "A's own record of the last rise stands in for the one Redis lost";
    EXPECT_EQ(Lines(log, "answers again"), 1);
    EXPECT_EQ(Lines(log, "does not answer"), 1);
}

}  // namespace
}  // namespace gameserver
