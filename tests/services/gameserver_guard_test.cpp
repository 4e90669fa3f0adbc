// Captured requests sent again, or cut anew so that the joined values (and so the check) stay
// the same, and scores the race rules cannot produce: all refused, and nothing changes.
#include <gtest/gtest.h>

#include "GameServerHarness.h"
#include "services/gameserver/PlausibleScores.h"
#include "services/gameserver/ReplayGuard.h"

namespace gameserver {
namespace {

using nlohmann::json;
using testing::Encode;
using testing::ServerHarness;
using testing::Signed;

// The fixture runs a server through ServerHarness and looks at a refusal from three sides: Post
// gives the errcd of the reply, Query reads the database to show that nothing changed, and Status
// reads the counters. Bodies are signed by the tests themselves, so the same one can be sent twice
// or altered after signing.
class GameServerGuardTest : public ::testing::Test {
  protected:
    void SetUp() override { h_.Start(); }
    int Post(const std::string& endpoint, const Fields& body) {
        // The body goes out as given, without new signing. A result of -1 means the reply was not
        // an object or had no errcd.
        auto r = h_.PostBody(endpoint, Encode(body));
        return r.is_object() ? r.value("errcd", -1) : -1;
    }
    std::int64_t Query(const std::string& sql) { return h_.Query(sql); }
    json Status() { return json::parse(h_.Client().Get("/status")->body); }

    ServerHarness h_{"guard"};
};

TEST_F(GameServerGuardTest, ReplayedRequestsAreRefusedAndChangeNothing) {
    auto uid = h_.NewUser();
    // Signed is called once and its result kept, so both posts carry the same rand and ck.
    auto coin = Signed({{"diu", uid}, {"k", "3"}, {"ti", "638700000000000000"}, {"amt", "50"}});
    EXPECT_EQ(Post("coinlog.php", coin), kOk);
    EXPECT_EQ(Post("coinlog.php", coin), kReplayed);
    auto oldName = Signed({{"diu", uid}, {"lbname", "old"}});
    EXPECT_EQ(Post("updatelbname.php", oldName), kOk);
    EXPECT_EQ(Post("updatelbname.php", Signed({{"diu", uid}, {"lbname", "new"}})), kOk);
    // Sent after the newer name on purpose: if this were accepted, it would put "old" back, which
    // the query below would show.
    EXPECT_EQ(Post("updatelbname.php", oldName), kReplayed);
    auto user = Signed({{"os", "x"}, {"dvname", "y"}, {"lang_jp", "0"}});
    EXPECT_EQ(Post("newuid.php", user), kOk);
    EXPECT_EQ(Post("newuid.php", user), kReplayed);

    EXPECT_EQ(Query("SELECT COUNT(*) FROM coin_records"), 1);
    EXPECT_EQ(Query("SELECT name = 'new' FROM users WHERE id = " + uid), 1);
    // One player from NewUser and one from the first newuid.php post; an accepted replay would
    // make it three.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM users"), 2);
    EXPECT_EQ(Status()["api"]["refused"]["replayed"], 3);
}

// The values of a signed body moved across field boundaries: the check text is unchanged.
Fields ReCut(const Fields& original, const std::vector<std::string>& values) {
    Fields cut = original;
    // Only the leading values are replaced, so the names, their order and the ck at the end stay
    // as they were. There must not be more values than fields.
    for (std::size_t i = 0; i < values.size(); ++i) cut[i].second = values[i];
    return cut;
}

TEST_F(GameServerGuardTest, BodiesCutAnewAreRefusedWhicheverArrivesFirst) {
    std::vector<std::string> u;
    // Thirteen players make ids 12 and 13 real, so a cut body aimed at them is not refused merely
    // because the player is unknown.
    for (int i = 0; i < 13; ++i) u.push_back(h_.NewUser());
    ASSERT_EQ(u[0], "1");
    ASSERT_EQ(u[12], "13");
    struct Case {
        const char* what;
        const char* endpoint;
        Fields original;
        std::vector<std::string> cut;  // the values before "ck", joined as the original's
        bool cutFirstRefused;          // refused even when it arrives before the original
    };
    auto time = Signed({{"diu", "1"}, {"score_time", "15380"}});
    // Signed puts rand after the given fields and ck last, so with two fields rand is at index 2.
    auto rand = time[2].second;
    auto other = Signed({{"diu", "1"}, {"score_time", "21500"}});
    auto name = Signed({{"diu", "1"}, {"lbname", "3abc"}});
    // The joined text is equal in each case: 1 and 15380 read the same as 1, 1538 and a 0 put
    // before rand; 1 and 21500 the same as 12 and 1500; 1 and 3abc the same as 13 and abc.
    const Case cases[] = {
        {"a digit of the time moved into rand",
         "entryrank_time.php",
         time,
         {"1", "1538", "0" + rand},
         true},
        {"a digit of the time moved into the user",
         "entryrank_time.php",
         other,
         {"12", "1500", other[2].second},
         true},
        {"a digit of the name moved into the user",
         "updatelbname.php",
         name,
         {"13", "abc", name[2].second},
         false},
    };
    for (const auto& c : cases) {
        auto cut = ReCut(c.original, c.cut);
        // The first two cuts are also tried before their originals, where no used rand can be the
        // reason for refusal: 1538 and 1500 ms are too fast for the rules, and the first also has
        // a rand one character too long.
        if (c.cutFirstRefused) {
            EXPECT_NE(Post(c.endpoint, cut), kOk) << c.what;
        }
        EXPECT_EQ(Post(c.endpoint, c.original), kOk) << c.what;
        EXPECT_NE(Post(c.endpoint, cut), kOk) << c.what;
    }
    // The second original, 21500, was accepted too, but its score of 8500 is below the 14620
    // already held, so the better one stays.
    EXPECT_EQ(Query("SELECT time_score FROM users WHERE id = 1"), 30000 - 15380);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM users WHERE time_score IS NOT NULL"), 1);
    EXPECT_EQ(Query("SELECT name = '3abc' FROM users WHERE id = 1"), 1);
    // Player 13 still has the empty name of a new player, so the cut body did not rename anyone.
    EXPECT_EQ(Query("SELECT name = '' FROM users WHERE id = 13"), 1);
    EXPECT_EQ(h_.Server().Ranks().Status()["timed"], 1);
}

TEST_F(GameServerGuardTest, RandMustBeAFreshRandomGuid) {
    auto uid = h_.NewUser();
    // Signs by hand so that the rand can be chosen. The check is right for every value tried,
    // which leaves the rand itself as the reason for a refusal.
    auto withRand = [&](const std::string& rand) {
        Fields f{{"diu", uid}, {"score_win", "1"}, {"rand", rand}};
        std::vector<std::string_view> values;
        for (const auto& kv : f) values.push_back(kv.second);
        // The views point into the strings of f, which emplace_back may move, so the check is
        // computed first, as its argument.
        f.emplace_back("ck", RequestCheck(testing::kHead, values, testing::kTail));
        return f;
    };
    for (const char* rand :
         {"", "x", "3F2504E0-4F89-41D3-9A0C-0305E82C3301",
          "3f2504e0-4f89-11d3-9a0c-0305e82c3301",  // time-based, not random
          "3f2504e04f8941d39a0c0305e82c3301", "00000000-0000-0000-0000-000000000000",
          "3f2504e0-4f89-41d3-9a0c-0305e82c33011"}) {
        EXPECT_EQ(Post("entryrank_win.php", withRand(rand)), kBadRand) << rand;
    }
    // Differs from the third refused value only in letter case, so only the lower-case form is
    // accepted.
    EXPECT_EQ(Post("entryrank_win.php", withRand("3f2504e0-4f89-41d3-9a0c-0305e82c3301")), kOk);
    EXPECT_EQ(Query("SELECT win_score FROM users WHERE id = " + uid), 1);
}

TEST_F(GameServerGuardTest, TimesFasterThanTheRulesAllowAreRefused) {
    // Taken from the rules' own function, so the test follows a change of the rules. The limit is
    // inclusive: one millisecond less is refused, the limit itself is accepted.
    const int fastest = FastestPossibleTimeMs();
    auto uid = h_.NewUser();
    for (int ms : {1, 1538, fastest - 1}) {
        EXPECT_EQ(
            Post("entryrank_time.php", Signed({{"diu", uid}, {"score_time", std::to_string(ms)}})),
            kImplausible)
            << ms;
    }
    // A refused time must leave the column NULL, not merely keep a low score.
    EXPECT_EQ(Query("SELECT time_score IS NULL FROM users WHERE id = " + uid), 1);
    EXPECT_EQ(
        Post("entryrank_time.php", Signed({{"diu", uid}, {"score_time", std::to_string(fastest)}})),
        kOk);
    EXPECT_EQ(Status()["api"]["refused"]["implausible"], 3);
}

TEST_F(GameServerGuardTest, WinsRisingFasterThanRacesCanBeRunAreRefused) {
    auto uid = h_.NewUser();
    auto wins = [&](int n) {
        // Signed afresh on each call, so a refusal here comes from the pace and not from a
        // repeated rand.
        return Post("entryrank_win.php", Signed({{"diu", uid}, {"score_win", std::to_string(n)}}));
    };
    ServerOptions defaults;
    // A new player may rise by winBurst at once and no more. The third call asks for a rise of
    // winBurst + 1 from the count just stored, with almost no time gone by.
    EXPECT_EQ(wins(defaults.winBurst + 1), kImplausible);
    EXPECT_EQ(wins(defaults.winBurst), kOk);
    EXPECT_EQ(wins(2 * defaults.winBurst + 1), kImplausible);  // just after the last rise
    EXPECT_EQ(wins(3), kOk) << "fewer wins keep the held count, as before";
    EXPECT_EQ(Query("SELECT win_score FROM users WHERE id = " + uid), defaults.winBurst);
}

TEST(WinPaceTest, OneMoreWinPerFastestRaceSinceTheLastRise) {
    WinPace pace(10.0, 2);
    pace.Load(5, 1000);
    // The values behave as player, wins held, wins asked for and time. The limit is held wins plus
    // the burst of 2 plus one for each full 10 seconds since the last rise: 4 + 2 + 0 = 6 at 1009,
    // 7 at 1010 and 16 at 1100.
    EXPECT_TRUE(pace.Allows({5, 4, 6, 1000}));
    EXPECT_FALSE(pace.Allows({5, 4, 7, 1009}));
    EXPECT_TRUE(pace.Allows({5, 4, 7, 1010}));
    EXPECT_TRUE(pace.Allows({5, 4, 16, 1100}));
    EXPECT_FALSE(pace.Allows({5, 4, 17, 1100}));
    pace.Mark(5, 1100);
    // Mark moved the last rise to 1100, so the waiting time is spent and the limit is 16 + 2 = 18.
    EXPECT_FALSE(pace.Allows({5, 16, 19, 1100}));
}

TEST(ReplayGuardTest, ValuesOneDigitApartAreDifferentValues) {
    ReplayGuard guard(1000, std::chrono::seconds(600));
    const std::string base = "0f8fad5b-d9cb-469f-a165-70867728950e";
    std::vector<std::string> values = {base};
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (base[i] == '-' || i == 14 || i == 19) continue;  // dashes, version and variant
        std::string v = base;
        // The new digit differs from the old one and is still lower-case hex. If the guard lost
        // any of these digits, that variant would look used already in the first pass.
        v[i] = v[i] == 'f' ? '0' : 'f';
        values.push_back(v);
    }
    for (const auto& v : values) EXPECT_TRUE(guard.FirstUse(v)) << v;
    for (const auto& v : values) EXPECT_FALSE(guard.FirstUse(v)) << v;
}

TEST(ReplayGuardTest, RemembersEachValueWhileItsGenerationLasts) {
    ReplayGuard guard(64, std::chrono::seconds(600));
    std::vector<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        seen.push_back(engine::NewGuid());
        ASSERT_TRUE(guard.FirstUse(seen.back()));
    }
    // The generation is full: the next values start a new one and the full one is still kept.
    for (int i = 0; i < 63; ++i) ASSERT_TRUE(guard.FirstUse(engine::NewGuid()));
    // The 63 newer values fit in the second generation, so the full one before it is still held
    // and its 64 values are found.
    for (const auto& g : seen) EXPECT_FALSE(guard.FirstUse(g));
    // The first generation gave way because it was full, long before its 600 seconds were over.
    EXPECT_EQ(guard.EarlyRetirements(), 1u);
    // The bound is 2,048 bytes, or 16 for each of 128 values, less than their 36-character texts
    // would take.
    EXPECT_LE(guard.BytesHeld(), 2u * 128 * 8);
}

}  // namespace
}  // namespace gameserver
