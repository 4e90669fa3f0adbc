// Game servers on PostgreSQL and Redis: the same rankings as the SQLite server on the same players
// (one table of cases, three backends), an entry through one server ranked by another at once,
// Redis lost and restarted empty, and an index that missed a write.
#include <gtest/gtest.h>

#include "SharedStoreRig.h"

namespace gameserver {
namespace {

using nlohmann::json;
using testing::Eventually;
using testing::Node;

// Forty players with few distinct scores, so that most of them are tied with others; some
// without a time, a win count or a name; one name that is not UTF-8.
std::vector<PlayerRow> Seed() {
    std::vector<PlayerRow> rows;
    for (UserId id = 1; id <= 40; ++id) {
        PlayerRow p;
        p.id = id;
        if (id % 7 != 0) p.timeScore = kTimeBase - (9000 + static_cast<std::int32_t>(id % 5) * 100);
        if (id % 3 != 0) p.winScore = static_cast<std::int32_t>((id * 7) % 11);
        p.name = id % 4 == 0 ? ""
                 : id == 5   ? "\xff\xfe bad"
                 : id == 6   ? "走る人"
                             : "p" + std::to_string(id);
        rows.push_back(p);
    }
    return rows;
}

struct Case {
    std::string endpoint;
    Fields fields;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (std::string board : {"time", "win"}) {
        for (std::string user : {"1", "2", "3", "5", "7", "14", "20", "39", "40", "41"}) {
            cases.push_back({"getrank_" + board + ".php", {{"diu", user}}});
        }
        for (std::string limit : {"1", "5", "100"}) {
            cases.push_back({"getranklist_" + board + ".php", {{"diu", "0"}, {"limit", limit}}});
        }
        for (std::string user : {"1", "2", "3", "7", "20", "39", "40", "41"}) {
            for (std::string limit : {"1", "4", "5", "100"}) {
                cases.push_back(
                    {"getranklist_" + board + ".php", {{"diu", user}, {"limit", limit}}});
            }
        }
    }
    return cases;
}

std::vector<json> Answers(Node& n) {
    std::vector<json> out;
    for (const auto& c : Cases()) out.push_back(n.Call(c.endpoint, c.fields));
    return out;
}

void ExpectSameAnswers(const std::vector<json>& reference, const std::vector<json>& got,
                       const char* backend) {
    auto cases = Cases();
    ASSERT_EQ(reference.size(), got.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(reference[i], got[i])
            << backend << ": " << cases[i].endpoint << " " << testing::Encode(cases[i].fields);
    }
}

// The same entries on each backend: a new tie, an improvement, a new player, names.
void Enter(Node& n) {
    EXPECT_EQ(n.NewUser(), "41");
    for (auto [user, ms] : {std::pair{"7", "9100"}, {"2", "9000"}, {"41", "9300"}, {"3", "9400"}}) {
        EXPECT_EQ(n.Call("entryrank_time.php", {{"diu", user}, {"score_time", ms}})["errcd"], 0);
    }
    for (auto [user, wins] : {std::pair{"3", "4"}, {"41", "10"}, {"1", "8"}}) {
        EXPECT_EQ(n.Call("entryrank_win.php", {{"diu", user}, {"score_win", wins}})["errcd"], 0);
    }
    EXPECT_EQ(n.Call("updatelbname.php", {{"diu", "4"}, {"lbname", "named late"}})["errcd"], 0);
    EXPECT_EQ(n.Call("updatelbname.php", {{"diu", "1"}, {"lbname", ""}})["errcd"], 0);
}

std::int64_t ExpectedRank(const std::vector<PlayerRow>& seed, UserId user) {
    std::int32_t mine = *seed[user - 1].timeScore;
    std::int64_t better = 0;
    for (const auto& p : seed) better += p.timeScore && *p.timeScore > mine ? 1 : 0;
    return 1 + better;
}

class SharedRankingTest : public testing::SharedStoreTest {};

TEST_F(SharedRankingTest, TiesAndAroundMeAgreeWithTheSqliteServer) {
    auto seed = Seed();
    auto sqlite = SqliteNode();
    ASSERT_TRUE(sqlite->store->ImportPlayers(seed));
    sqlite = testing::StartNode(sqlite->store, nullptr);  // loads the imported players
    auto pgStore = OpenPostgres();
    ASSERT_TRUE(pgStore && pgStore->ImportPlayers(seed));
    auto redis = RedisNode(pgStore);
    auto queries = QueryNode();

    // Tied players share a rank; the next rank skips past them.
    for (UserId u : {1u, 6u, 11u, 2u, 12u}) {
        EXPECT_EQ(sqlite->Rank("time", std::to_string(u)), ExpectedRank(seed, u)) << u;
    }
    EXPECT_EQ(sqlite->Rank("time", "1"), sqlite->Rank("time", "6"));
    EXPECT_EQ(sqlite->Rank("time", "7"), 0);  // no time

    auto reference = Answers(*sqlite);
    ExpectSameAnswers(reference, Answers(*redis), "redis");
    ExpectSameAnswers(reference, Answers(*queries), "postgres queries");

    Enter(*sqlite);
    Enter(*redis);  // the query server shares its database
    reference = Answers(*sqlite);
    ExpectSameAnswers(reference, Answers(*redis), "redis after entries");
    ExpectSameAnswers(reference, Answers(*queries), "postgres queries after entries");
    EXPECT_EQ(redis->ranks->Status()["fallbacks"], 0) << "the Redis server read its own index";
}

TEST_F(SharedRankingTest, AnEntryThroughOneServerIsRankedByAnotherAtOnce) {
    auto a = RedisNode();
    auto b = RedisNode();
    const std::string first = a->NewUser();
    // b has never seen this player, yet knows it at once.
    EXPECT_EQ(b->Call("getrank_time.php", {{"diu", first}}), json({{"errcd", 0}, {"userrank", 0}}));
    EXPECT_EQ(a->Call("entryrank_time.php", {{"diu", first}, {"score_time", "9500"}})["errcd"], 0);
    EXPECT_EQ(b->Rank("time", first), 1);

    const std::string second = b->NewUser();
    EXPECT_EQ(b->Call("entryrank_time.php", {{"diu", second}, {"score_time", "9700"}})["errcd"], 0);
    EXPECT_EQ(a->Rank("time", second), 2);
    EXPECT_EQ(a->Call("entryrank_time.php", {{"diu", second}, {"score_time", "9000"}})["errcd"], 0);
    EXPECT_EQ(b->Rank("time", second), 1);
    EXPECT_EQ(b->Rank("time", first), 2);

    // A slower time sent to the other server keeps the better one it never saw arrive.
    auto slower = b->Call("entryrank_time.php", {{"diu", second}, {"score_time", "9900"}});
    EXPECT_EQ(slower["retcode"], 0);
    EXPECT_EQ(slower["score"], kTimeBase - 9000);

    const std::string third = a->NewUser();
    EXPECT_EQ(a->Call("entryrank_time.php", {{"diu", third}, {"score_time", "9500"}})["errcd"], 0);
    EXPECT_EQ(b->Rank("time", third), 2);  // tied with the first
    EXPECT_EQ(a->Call("updatelbname.php", {{"diu", third}, {"lbname", "third"}})["errcd"], 0);
    auto list = b->Call("getranklist_time.php", {{"diu", "0"}, {"limit", "10"}});
    EXPECT_EQ(list["list_userid"],
              json::array({std::stoi(second), std::stoi(first), std::stoi(third)}));
    EXPECT_EQ(list["list_username"][2], "third");

    EXPECT_EQ(b->Call("entryrank_win.php", {{"diu", first}, {"score_win", "3"}})["errcd"], 0);
    EXPECT_EQ(a->Rank("win", first), 1);
}

TEST_F(SharedRankingTest, RedisLostThenRestartedEmptyIsRebuiltAndRanksStayRight) {
    auto pgStore = OpenPostgres();
    ASSERT_TRUE(pgStore && pgStore->ImportPlayers(Seed()));
    auto node = RedisNode(pgStore);
    auto truth = QueryNode();  // plain queries on the same database
    ASSERT_EQ(node->ranks->Status()["builds"], 1);
    ExpectSameAnswers(Answers(*truth), Answers(*node), "built at start");

    redis_.Kill();
    Enter(*node);  // still acknowledged: PostgreSQL holds them
    ExpectSameAnswers(Answers(*truth), Answers(*node), "while Redis is down");

    ASSERT_TRUE(redis_.Restart());
    ExpectSameAnswers(Answers(*truth), Answers(*node), "Redis back, empty");
    ASSERT_TRUE(Eventually([&] { return node->ranks->Status()["builds"] == 2; }));
    EXPECT_EQ(node->Call("entryrank_time.php", {{"diu", "40"}, {"score_time", "8800"}})["errcd"],
              0);
    EXPECT_EQ(node->Rank("time", "40"), 1);
    ExpectSameAnswers(Answers(*truth), Answers(*node), "rebuilt");

    auto timed = Redis()->Command({"ZCARD", "zipfoot:time"});
    ASSERT_TRUE(timed);
    EXPECT_EQ(timed->integer, 37);  // 35 seeded with a time, player 7 and the new player 41
    // Once rebuilt, the reads are the index's own again.
    auto before = node->ranks->Status()["fallbacks"];
    Answers(*node);
    EXPECT_EQ(node->ranks->Status()["fallbacks"], before);
}

TEST_F(SharedRankingTest, AnIndexThatMissedAWriteCatchesUpFromPostgres) {
    auto node = RedisNode();
    const std::string user = node->NewUser();
    const std::string other = node->NewUser();
    EXPECT_EQ(node->Call("entryrank_time.php", {{"diu", user}, {"score_time", "9500"}})["errcd"],
              0);
    // What a server killed between its commit and its index write leaves behind.
    std::string error;
    auto conn = PgConnection::Connect(ConnInfo(), &error);
    ASSERT_TRUE(conn) << error;
    ASSERT_TRUE(conn->Run("missed",
                          "UPDATE users SET time_score = $2, change_seq = nextval('change_seq') "
                          "WHERE id = $1",
                          PgParams().Int(std::stoi(other)).Int(kTimeBase - 9000))
                    .Ok());
    EXPECT_TRUE(Eventually([&] { return node->Rank("time", other) == 1; }));
    EXPECT_EQ(node->Rank("time", user), 2);
    EXPECT_EQ(node->ranks->Status()["fallbacks"], 0);
}

}  // namespace
}  // namespace gameserver
