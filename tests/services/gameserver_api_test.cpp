// The game server's API over real HTTP on 127.0.0.1, as the game signs its requests.
#include <gtest/gtest.h>

#include <set>

#include "GameServerHarness.h"

namespace gameserver {
namespace {

using nlohmann::json;
using testing::ServerHarness;
using testing::Signed;

class GameServerApiTest : public ::testing::Test {
  protected:
    void SetUp() override { h_.Start(); }

    int Err(const json& reply) { return reply.is_object() ? reply.value("errcd", -1) : -1; }
    json EntryTime(const std::string& uid, const std::string& ms) {
        return h_.Call("entryrank_time.php", {{"diu", uid}, {"score_time", ms}});
    }
    json EntryWin(const std::string& uid, const std::string& wins) {
        return h_.Call("entryrank_win.php", {{"diu", uid}, {"score_win", wins}});
    }
    std::int64_t Rank(const std::string& endpoint, const std::string& uid) {
        auto r = h_.Call(endpoint, {{"diu", uid}});
        EXPECT_EQ(Err(r), 0);
        return r.value("userrank", -1);
    }
    json List(const std::string& endpoint, const std::string& uid, const std::string& limit) {
        auto r = h_.Call(endpoint, {{"diu", uid}, {"limit", limit}});
        EXPECT_EQ(Err(r), 0);
        return r;
    }

    ServerHarness h_{"api"};
};

TEST_F(GameServerApiTest, NewUserIdsAreSequentialDecimalTexts) {
    auto r = h_.Call("newuid.php", {{"os", "Linux 6.1"}, {"dvname", "desk"}, {"lang_jp", "1"}});
    EXPECT_EQ(Err(r), 0);
    ASSERT_TRUE(r["userid"].is_string());
    EXPECT_EQ(r["userid"], "1");
    EXPECT_EQ(h_.NewUser(), "2");
    EXPECT_EQ(h_.NewUser(), "3");
    EXPECT_EQ(h_.Query("SELECT lang_jp FROM users WHERE id = 1"), 1);
    EXPECT_EQ(h_.Query("SELECT lang_jp FROM users WHERE id = 2"), 0);
}

TEST_F(GameServerApiTest, LoginCoinAndDrinkRecordsAreStored) {
    auto uid = h_.NewUser();
    EXPECT_EQ(Err(h_.Call("loginlog.php",
                          {{"diu", uid}, {"play_cnt", "12"}, {"coins", "3400"}, {"levels", "5"}})),
              0);
    EXPECT_EQ(
        Err(h_.Call("coinlog.php",
                    {{"diu", uid}, {"k", "103"}, {"ti", "638700000000000000"}, {"amt", "500"}})),
        0);
    EXPECT_EQ(
        Err(h_.Call("drinklog.php", {{"diu", uid}, {"ti", "638700000000000001"}, {"amt", "20"}})),
        0);
    EXPECT_EQ(h_.Query("SELECT play_cnt * 1000000 + coins * 10 + levels FROM logins"),
              12 * 1000000 + 34000 + 5);
    EXPECT_EQ(h_.Query("SELECT tick FROM coin_records WHERE kind = 103 AND amount = 500"),
              638700000000000000);
    EXPECT_EQ(h_.Query("SELECT amount FROM drink_records WHERE tick = 638700000000000001"), 20);
}

TEST_F(GameServerApiTest, TimeEntryKeepsTheBetterScore) {
    auto uid = h_.NewUser();
    auto r = EntryTime(uid, "10500");
    EXPECT_EQ(Err(r), 0);
    EXPECT_EQ(r["score"], 30000 - 10500);
    r = EntryTime(uid, "11000");  // slower: the held score stays
    EXPECT_EQ(Err(r), 0);
    EXPECT_EQ(r["score"], 19500);
    r = EntryTime(uid, "9800");
    EXPECT_EQ(r["score"], 20200);
    EXPECT_EQ(h_.Query("SELECT time_score FROM users WHERE id = " + uid), 20200);
    EXPECT_EQ(Rank("getrank_time.php", uid), 1);
}

TEST_F(GameServerApiTest, RanksShareTiesAndPlayersWithoutScoreHaveNone) {
    std::vector<std::string> u;
    for (int i = 0; i < 5; ++i) u.push_back(h_.NewUser());
    EntryTime(u[0], "10000");
    EntryTime(u[1], "9000");
    EntryTime(u[2], "10000");
    EntryTime(u[3], "12000");
    EXPECT_EQ(Rank("getrank_time.php", u[1]), 1);
    EXPECT_EQ(Rank("getrank_time.php", u[0]), 2);
    EXPECT_EQ(Rank("getrank_time.php", u[2]), 2);
    EXPECT_EQ(Rank("getrank_time.php", u[3]), 4);
    EXPECT_EQ(Rank("getrank_time.php", u[4]), 0);
    // The wins ranking is separate.
    EXPECT_EQ(Rank("getrank_win.php", u[1]), 0);
    EntryWin(u[4], "3");
    EntryWin(u[1], "3");
    EntryWin(u[0], "7");
    EXPECT_EQ(Err(EntryWin(u[0], "2")), 0);  // fewer wins keep 7
    EXPECT_EQ(Rank("getrank_win.php", u[0]), 1);
    EXPECT_EQ(Rank("getrank_win.php", u[4]), 2);
    EXPECT_EQ(Rank("getrank_win.php", u[1]), 2);
}

TEST_F(GameServerApiTest, ListsAreInRankOrderWithTiesAdjacent) {
    // 30 players; times 10000 + 100 * (i / 2) ms, so pairs tie.
    std::vector<std::string> u;
    for (int i = 0; i < 30; ++i) {
        u.push_back(h_.NewUser());
        EntryTime(u.back(), std::to_string(10000 + 100 * (i / 2)));
    }
    auto top = List("getranklist_time.php", "0", "100");
    EXPECT_EQ(top["userrank"], 0);  // a list without a player carries no rank
    ASSERT_EQ(top["list_userid"].size(), 30u);
    ASSERT_EQ(top["list_score"].size(), 30u);
    ASSERT_EQ(top["list_username"].size(), 30u);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(top["list_userid"][i], std::stoi(u[i]));
        EXPECT_EQ(top["list_score"][i], 30000 - (10000 + 100 * (i / 2)));
        EXPECT_EQ(top["list_username"][i], "");
    }
    struct Case {
        int player;  // index into u
        int first;   // index of the first row
        int rank;
    };
    // Centred in the middle, clamped at the top and at the bottom of the table.
    for (const Case& c :
         {Case{15, 10, 15}, Case{0, 0, 1}, Case{1, 0, 1}, Case{29, 19, 29}, Case{27, 19, 27}}) {
        auto around = List("getranklist_time.php", u[c.player], "11");
        EXPECT_EQ(around["userrank"], c.rank) << c.player;
        ASSERT_EQ(around["list_userid"].size(), 11u) << c.player;
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(around["list_userid"][i], std::stoi(u[c.first + i])) << c.player;
        }
    }
}

TEST_F(GameServerApiTest, TopListStopsAtOneHundredRows) {
    std::vector<PlayerRow> rows;
    for (UserId id = 1; id <= 150; ++id) {
        rows.push_back({id, static_cast<std::int32_t>(id * 10), static_cast<std::int32_t>(id),
                        id == 150 ? "best" : ""});
    }
    ASSERT_TRUE(h_.Store().ImportPlayers(rows));
    h_.Stop();
    h_.Start();  // the index is rebuilt from the database
    auto top = List("getranklist_time.php", "0", "100");
    ASSERT_EQ(top["list_userid"].size(), 100u);
    EXPECT_EQ(top["list_userid"][0], 150);
    EXPECT_EQ(top["list_username"][0], "best");
    EXPECT_EQ(top["list_userid"][99], 51);
    auto wins = List("getranklist_win.php", "0", "100");
    ASSERT_EQ(wins["list_score"].size(), 100u);
    EXPECT_EQ(wins["list_score"][0], 150);
    EXPECT_EQ(Rank("getrank_win.php", "1"), 150);
    EXPECT_EQ(Err(h_.Call("getranklist_time.php", {{"diu", "0"}, {"limit", "101"}})), kBadNumber);
}

TEST_F(GameServerApiTest, NamesAreStoredAsGivenCutAndClearable) {
    auto uid = h_.NewUser();
    EntryTime(uid, "10000");
    const std::string hostile = "x'); DROP TABLE users;--<b>&amp;";
    auto r = h_.Call("updatelbname.php", {{"diu", uid}, {"lbname", hostile}});
    EXPECT_EQ(Err(r), 0);
    EXPECT_EQ(r["lbname"], hostile);
    EXPECT_EQ(List("getranklist_time.php", "0", "100")["list_username"][0], hostile);

    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "走";
    r = h_.Call("updatelbname.php", {{"diu", uid}, {"lbname", longName}});
    std::string cut;
    for (int i = 0; i < 32; ++i) cut += "走";
    EXPECT_EQ(r["lbname"], cut);

    r = h_.Call("updatelbname.php", {{"diu", uid}, {"lbname", ""}});
    EXPECT_EQ(Err(r), 0);
    EXPECT_EQ(r["lbname"], "");
    EXPECT_EQ(List("getranklist_time.php", uid, "100")["list_username"][0], "");
    EXPECT_EQ(h_.Query("SELECT COUNT(*) FROM users"), 1);
}

TEST_F(GameServerApiTest, NameThatIsNotUtf8IsKeptAndListsStillAnswer) {
    auto uid = h_.NewUser();
    EntryTime(uid, "10000");
    auto r = h_.Call("updatelbname.php", {{"diu", uid}, {"lbname", "ab\xFF\xC3"}});
    EXPECT_EQ(Err(r), 0);
    EXPECT_EQ(h_.Query("SELECT hex(name) = '6162FFC3' FROM users WHERE id = " + uid), 1);
    auto list = List("getranklist_time.php", "0", "100");
    ASSERT_EQ(list["list_username"].size(), 1u);
    EXPECT_EQ(list["list_username"][0], "ab\uFFFD\uFFFD");
}

TEST_F(GameServerApiTest, PresentIsReturnedUntilReceivedThenTheNextOne) {
    auto uid = h_.NewUser();
    auto none = h_.Call("check_pbox.php", {{"diu", uid}});
    EXPECT_EQ(Err(none), 0);
    EXPECT_EQ(none["seq"], 0);
    auto first = h_.Store().AddPresent(static_cast<UserId>(std::stoi(uid)), 500, 3, "ありがとう");
    auto second = h_.Store().AddPresent(static_cast<UserId>(std::stoi(uid)), 0, 0, "cheat");
    ASSERT_TRUE(first && second);
    for (int twice = 0; twice < 2; ++twice) {  // checking does not consume it
        auto p = h_.Call("check_pbox.php", {{"diu", uid}});
        EXPECT_EQ(p["seq"], *first);
        EXPECT_EQ(p["msg"], "ありがとう");
        EXPECT_EQ(p["coin"], 500);
        EXPECT_EQ(p["drink"], 3);
    }
    EXPECT_EQ(Err(h_.Call("receive_p.php", {{"seq", std::to_string(*first)}})), 0);
    EXPECT_NE(Err(h_.Call("receive_p.php", {{"seq", std::to_string(*first)}})), 0);
    auto p = h_.Call("check_pbox.php", {{"diu", uid}});
    EXPECT_EQ(p["seq"], *second);
    EXPECT_EQ(p["msg"], "cheat");
    EXPECT_EQ(Err(h_.Call("receive_p.php", {{"seq", std::to_string(*second)}})), 0);
    EXPECT_EQ(h_.Call("check_pbox.php", {{"diu", uid}})["seq"], 0);
    EXPECT_NE(Err(h_.Call("receive_p.php", {{"seq", "999"}})), 0);
    // Another player's box stays empty.
    EXPECT_EQ(h_.Call("check_pbox.php", {{"diu", h_.NewUser()}})["seq"], 0);
}

TEST_F(GameServerApiTest, RefusedRequestsChangeNothing) {
    auto uid = h_.NewUser();
    EntryTime(uid, "12000");
    EntryWin(uid, "4");
    h_.Call("updatelbname.php", {{"diu", uid}, {"lbname", "kept"}});
    auto forged = [&](Fields f) {
        f = Signed(f);
        f.back().second[0] = f.back().second[0] == '0' ? '1' : '0';
        return testing::Encode(f);
    };
    auto wrongTexts = [&](Fields f) { return testing::Encode(Signed(f, "abcd", "efghijkl")); };
    auto noCheck = [&](Fields f) {
        f = Signed(f);
        f.pop_back();
        return testing::Encode(f);
    };
    auto noRand = [&](Fields f) {
        // Signed as if rand were absent, and without it.
        std::vector<std::string_view> values;
        for (const auto& kv : f) values.push_back(kv.second);
        f.emplace_back("ck", RequestCheck(testing::kHead, values, testing::kTail));
        return testing::Encode(f);
    };
    auto ok = [&](Fields f) { return testing::Encode(Signed(f)); };
    struct Case {
        const char* what;
        const char* endpoint;
        std::string body;
        int errcd;
    };
    const Case cases[] = {
        {"forged ck", "entryrank_time.php", forged({{"diu", uid}, {"score_time", "9000"}}),
         kBadCheck},
        {"other check texts", "entryrank_time.php",
         wrongTexts({{"diu", uid}, {"score_time", "9000"}}), kBadCheck},
        {"no ck", "entryrank_win.php", noCheck({{"diu", uid}, {"score_win", "9"}}), kMissingField},
        {"no rand", "entryrank_win.php", noRand({{"diu", uid}, {"score_win", "9"}}), kMissingField},
        {"missing field", "entryrank_time.php", ok({{"diu", uid}}), kMissingField},
        {"repeated field", "entryrank_time.php",
         ok({{"diu", uid}, {"score_time", "9000"}, {"score_time", "8000"}}), kMissingField},
        {"unknown user", "entryrank_time.php", ok({{"diu", "99"}, {"score_time", "9000"}}),
         kUnknownUser},
        {"user zero", "getrank_time.php", ok({{"diu", "0"}}), kUnknownUser},
        {"decimal time", "entryrank_time.php", ok({{"diu", uid}, {"score_time", "9000.5"}}),
         kBadNumber},
        {"time beyond the table", "entryrank_time.php", ok({{"diu", uid}, {"score_time", "30001"}}),
         kBadNumber},
        {"zero time", "entryrank_time.php", ok({{"diu", uid}, {"score_time", "0"}}), kBadNumber},
        {"negative wins", "entryrank_win.php", ok({{"diu", uid}, {"score_win", "-3"}}), kBadNumber},
        {"padded id", "entryrank_win.php", ok({{"diu", " " + uid}, {"score_win", "9"}}),
         kBadNumber},
        {"id with letters", "updatelbname.php", ok({{"diu", uid + "x"}, {"lbname", "x"}}),
         kBadNumber},
        {"huge id", "updatelbname.php", ok({{"diu", "4294967297"}, {"lbname", "x"}}), kUnknownUser},
        {"bad lang", "newuid.php", ok({{"os", "a"}, {"dvname", "b"}, {"lang_jp", "2"}}),
         kBadNumber},
        {"broken escape", "newuid.php", "os=%zz&dvname=b&lang_jp=0&rand=x&ck=y", kMissingField},
        {"login amount too big", "loginlog.php",
         ok({{"diu", uid}, {"play_cnt", "1"}, {"coins", "2147483648"}, {"levels", "1"}}),
         kBadNumber},
        {"negative tick", "coinlog.php", ok({{"diu", uid}, {"k", "1"}, {"ti", "-1"}, {"amt", "5"}}),
         kBadNumber},
        {"drink for nobody", "drinklog.php", ok({{"diu", "77"}, {"ti", "1"}, {"amt", "1"}}),
         kUnknownUser},
        {"empty body", "check_pbox.php", "", kMissingField},
    };
    for (const auto& c : cases) {
        int status = 0;
        auto r = h_.PostBody(c.endpoint, c.body, &status);
        EXPECT_EQ(status, 200) << c.what;
        ASSERT_TRUE(r.is_object()) << c.what;
        EXPECT_EQ(r.value("errcd", -1), c.errcd) << c.what;
        EXPECT_EQ(r.size(), 1u) << c.what << ": a refusal carries only errcd";
    }
    EXPECT_EQ(h_.Query("SELECT time_score FROM users WHERE id = " + uid), 18000);
    EXPECT_EQ(h_.Query("SELECT win_score FROM users WHERE id = " + uid), 4);
    EXPECT_EQ(h_.Query("SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(h_.Query("SELECT COUNT(*) FROM coin_records") +
                  h_.Query("SELECT COUNT(*) FROM drink_records") +
                  h_.Query("SELECT COUNT(*) FROM logins"),
              0);
    std::optional<std::int32_t> held;
    ASSERT_TRUE(h_.Server().Ranks().ScoreOf(Board::Time, 1, &held));
    EXPECT_EQ(held, 18000);
    EXPECT_EQ(List("getranklist_time.php", "0", "10")["list_username"][0], "kept");
}

TEST_F(GameServerApiTest, ListensOnlyOnTheAddressItWasGiven) {
    // 127.0.0.2 is loopback too, but not the address the server was given.
    httplib::Client other("127.0.0.2", h_.Port());
    other.set_connection_timeout(2);
    EXPECT_FALSE(other.Get("/ap/adorder/0417.txt"));
    EXPECT_TRUE(h_.Client().Get("/ap/adorder/0417.txt"));
}

TEST_F(GameServerApiTest, UnknownEndpointIsNotFound) {
    int status = 0;
    auto r = h_.PostBody("nothing.php", testing::Encode(Signed({{"diu", "1"}})), &status);
    EXPECT_EQ(status, 404);
    EXPECT_NE(r.value("errcd", 0), 0);
}

TEST_F(GameServerApiTest, ServesConfigurationFilesOnlyFromItsFolder) {
    auto res = h_.Client().Get("/ap/adorder/0417.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"rewardRatio":[30,10]})");
    for (const char* path :
         {"/ap/adorder/0418.txt", "/ap/adorder/../secret.txt", "/ap/adorder/%2e%2e/secret.txt",
          "/ap/adorder/..%2fsecret.txt", "/ap/adorder/0417.json", "/ap/adorder/.txt",
          "/ap/adorder/sub/0417.txt"}) {
        auto r = h_.Client().Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_EQ(r->body.find("outside"), std::string::npos) << path;
    }
    // The operator's edits are served without a restart.
    std::ofstream(h_.Dir() / "adorder" / "0417.txt") << R"({"rewardRatio":[5]})";
    EXPECT_EQ(h_.Client().Get("/ap/adorder/0417.txt")->body, R"({"rewardRatio":[5]})");
}

// The settings screen's store button and the share text link here; a player must find a page.
TEST_F(GameServerApiTest, ServesTheGamesStorePage) {
    auto res = h_.Client().Get("/store/zipfoot");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(res->body.find("ZIPFOOT"), std::string::npos);
    EXPECT_EQ(h_.Client().Get("/store/other")->status, 404);
}

TEST_F(GameServerApiTest, ScoresNamesAndUserIdsSurviveARestart) {
    auto a = h_.NewUser();
    auto b = h_.NewUser();
    EntryTime(a, "11000");
    EntryTime(b, "10000");
    EntryWin(a, "6");
    h_.Call("updatelbname.php", {{"diu", a}, {"lbname", "Ann"}});
    h_.Stop();
    h_.Start();
    EXPECT_EQ(Rank("getrank_time.php", b), 1);
    EXPECT_EQ(Rank("getrank_time.php", a), 2);
    EXPECT_EQ(Rank("getrank_win.php", a), 1);
    auto around = List("getranklist_time.php", a, "100");
    EXPECT_EQ(around["list_username"][1], "Ann");
    EXPECT_EQ(h_.NewUser(), "3");  // ids continue, never reused
}

TEST_F(GameServerApiTest, ConcurrentEntriesAllLand) {
    std::vector<std::string> users;
    for (int i = 0; i < 8; ++i) users.push_back(h_.NewUser());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", h_.Port());
            c.set_tcp_nodelay(true);
            for (int i = 0; i < 50; ++i) {
                auto body = testing::Encode(
                    Signed({{"diu", users[t]}, {"score_time", std::to_string(20000 - i)}}));
                c.Post("/ap/zipfoot/api/entryrank_time.php", body,
                       "application/x-www-form-urlencoded");
            }
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& u : users) {
        EXPECT_EQ(h_.Query("SELECT time_score FROM users WHERE id = " + u), 30000 - 19951);
        EXPECT_EQ(Rank("getrank_time.php", u), 1);
    }
}

}  // namespace
}  // namespace gameserver
