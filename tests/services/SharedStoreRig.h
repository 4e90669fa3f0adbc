#pragma once
// Game servers on the shared stores for the tests: a private PostgreSQL and Redis (skipping with
// the reason when either cannot be started), and servers in this process over them, each with its
// own connections, as separate machines would have.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "GameServerHarness.h"
#include "services/gameserver/PostgresRankings.h"
#include "services/gameserver/PostgresStore.h"
#include "services/gameserver/RedisRankings.h"
#include "services/gameserver/SqliteStore.h"
#include "support/SharedStores.h"

namespace gameserver::testing {

// One game server on 127.0.0.1 with its client.
struct Node {
    std::shared_ptr<GameStore> store;
    std::shared_ptr<Rankings> ranks;
    std::unique_ptr<GameServer> server;
    std::unique_ptr<httplib::Client> client;
    int port = 0;

    nlohmann::json Call(const std::string& endpoint, const Fields& fields) {
        return Post(endpoint, Encode(Signed(fields)));
    }
    // A body as it is, signed already (to send the same bytes twice).
    nlohmann::json Post(const std::string& endpoint, const std::string& body) {
        auto res = client->Post(("/ap/zipfoot/api/" + endpoint).c_str(), body,
                                "application/x-www-form-urlencoded");
        if (!res) {
            ADD_FAILURE() << "no reply from " << endpoint;
            return nullptr;
        }
        return nlohmann::json::parse(res->body, nullptr, false);
    }
    std::string NewUser() {
        auto r = Call("newuid.php", {{"os", "Linux"}, {"dvname", "desk"}, {"lang_jp", "0"}});
        EXPECT_EQ(r.value("errcd", -1), 0) << r.dump();
        return r.value("userid", std::string());
    }
    std::int64_t Rank(const std::string& board, const std::string& user) {
        return Call("getrank_" + board + ".php", {{"diu", user}}).value("userrank", -1);
    }
};

// Waits until pred holds, at most ten seconds.
template <class F>
bool Eventually(F pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred();
}

// `adjust` changes the options before the server starts.
inline std::unique_ptr<Node> StartNode(std::shared_ptr<GameStore> store,
                                       std::shared_ptr<Rankings> ranks,
                                       const std::function<void(ServerOptions&)>& adjust = {}) {
    auto n = std::make_unique<Node>();
    n->store = std::move(store);
    n->ranks = ranks;
    ServerOptions o;
    o.checkHead = kHead;
    o.checkTail = kTail;
    o.threads = 4;
    o.keepAliveSec = 5;
    o.winBurst = 1000;  // the tables enter large win counts for new players at once
    if (adjust) adjust(o);
    n->server = std::make_unique<GameServer>(o, n->store, ranks);
    std::string error;
    EXPECT_TRUE(n->server->LoadRankings(&error)) << error;
    n->port = n->server->Start("127.0.0.1", 0);
    EXPECT_GT(n->port, 0);
    n->client = std::make_unique<httplib::Client>("127.0.0.1", n->port);
    n->client->set_keep_alive(true);
    n->client->set_tcp_nodelay(true);
    n->client->set_read_timeout(10);
    return n;
}

class SharedStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!pg_.ok()) GTEST_SKIP() << pg_.why();
        if (!redis_.ok()) GTEST_SKIP() << redis_.why();
        ASSERT_TRUE(pg_.NewDatabase("zipfoot"));
    }

    std::string ConnInfo() const { return pg_.ConnInfo("zipfoot"); }

    std::shared_ptr<PostgresStore> OpenPostgres() {
        std::string error;
        auto s = std::shared_ptr<PostgresStore>(PostgresStore::Open(ConnInfo(), 4, &error));
        EXPECT_TRUE(s) << error;
        return s;
    }

    std::shared_ptr<shared_redis::RedisClient> Redis() {
        shared_redis::RedisOptions o;
        o.port = redis_.port();
        o.retryAfter = std::chrono::milliseconds(100);
        return std::make_shared<shared_redis::RedisClient>(o);
    }

    // A server on PostgreSQL and Redis, sharing its "rand" values and win paces there as the
    // game server program does.
    std::unique_ptr<Node> RedisNode(std::shared_ptr<PostgresStore> store = nullptr,
                                    const std::function<void(ServerOptions&)>& adjust = {}) {
        if (!store) store = OpenPostgres();
        RedisIndexOptions io;
        io.sweepEvery = std::chrono::milliseconds(100);
        auto redis = Redis();
        auto ranks = std::make_shared<RedisRankings>(redis, store->Readers(), io);
        return StartNode(store, ranks, [&](ServerOptions& o) {
            o.sharedRedis = redis;
            if (adjust) adjust(o);
        });
    }
    // A server on PostgreSQL that reads its rankings with plain queries.
    std::unique_ptr<Node> QueryNode(std::shared_ptr<PostgresStore> store = nullptr) {
        if (!store) store = OpenPostgres();
        return StartNode(store, std::make_shared<PostgresRankings>(store->Readers()));
    }
    // A server on its own SQLite file with the in-memory index: the reference.
    std::unique_ptr<Node> SqliteNode() {
        std::string error;
        std::shared_ptr<GameStore> s(SqliteStore::Open(DatabaseFile(tmp_.dir()), &error));
        EXPECT_TRUE(s) << error;
        return StartNode(s, nullptr);
    }

    testing_support::PostgresServer pg_;
    testing_support::RedisServer redis_;
    testing_support::TempDir tmp_{"shared"};
};

}  // namespace gameserver::testing
