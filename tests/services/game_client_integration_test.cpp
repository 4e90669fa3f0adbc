// The game's own request manager and configuration loader, through the engine's curl client,
// against the real game server on 127.0.0.1. Both sides take their check texts from the
// shipped settings files.
#include <gtest/gtest.h>

#include <fstream>

#include "GameClientRig.h"
#include "GameServerHarness.h"
#include "game/app/AppManager.h"
#include "services/gameserver/Settings.h"
#include "support/LoopbackPort.h"

namespace {

using gameclient_testing::ClientRig;
using gameclient_testing::Outcome;
using gameclient_testing::RigOptions;
using gameserver::testing::ServerHarness;

// Root of the source tree, set by the build. The settings and configuration files are read from
// there, so editing a shipped file can change what these tests see.
const std::string kSource = ZIPFOOT_SOURCE_DIR;

// EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. After a
// failed load the test is already marked failed and goes on with whatever the settings then hold.
GameSettings ShippedGameSettings() {
    GameSettings s;
    std::string error;
    EXPECT_TRUE(s.LoadFile(kSource + "/config/settings.json", error)) << error;
    return s;
}

gameserver::ServerSettings ShippedServerSettings() {
    std::string error;
    auto s = gameserver::LoadServerSettings(kSource + "/config/gameserver.json", &error);
    EXPECT_TRUE(s) << error;
    // A failed load gives default settings, so callers can read the fields without checking first;
    // the failure is already recorded.
    return s ? *s : gameserver::ServerSettings{};
}

// The shipped game settings, pointed at a server on this port.
GameSettings ClientSettingsFor(int port) {
    // Only the two addresses change. The check texts and the configuration name stay as shipped,
    // which is what lets these requests pass the real server's check.
    GameSettings s = ShippedGameSettings();
    s.gameServerBase = "http://127.0.0.1:" + std::to_string(port) + "/";
    s.configServerBase = s.gameServerBase;
    return s;
}

TEST(ShippedSettings, GameAndServerShareTheCheckTextsAndAddress) {
    auto game = ShippedGameSettings();
    auto server = ShippedServerSettings();
    EXPECT_FALSE(game.requestCheckHead.empty());
    EXPECT_EQ(game.requestCheckHead, server.checkHead);
    EXPECT_EQ(game.requestCheckTail, server.checkTail);
    EXPECT_EQ(server.listenHost, "127.0.0.1");
    // Compared as whole text, so the scheme, the port and the closing slash must all match.
    EXPECT_EQ(game.gameServerBase, "http://127.0.0.1:" + std::to_string(server.listenPort) + "/");
    EXPECT_TRUE(std::filesystem::exists(server.adorderDir / (game.configSku + ".txt")))
        << "the default configuration file ships with the server";
}

// Runs a server and a game client in one process. The server must start first, because its port is
// only known then and goes into the client's settings. Tests send through rig_->web or
// rig_->config, run frames until the completion comes, and look into the database through server_.
class GameClientIntegrationTest : public ::testing::Test {
  protected:
    GameClientIntegrationTest()
        : server_("client", ShippedServerSettings().checkHead, ShippedServerSettings().checkTail) {}
    void SetUp() override {
        // The harness has already written a short file of this name, so the copy must overwrite;
        // without that option copy_file would fail.
        std::filesystem::copy_file(kSource + "/config/adorder/0417.txt",
                                   server_.Dir() / "adorder" / "0417.txt",
                                   std::filesystem::copy_options::overwrite_existing);
        // Start copies this flag into the server's options, so setting it later would have no
        // effect on the running server.
        server_.CaptureLog();
        server_.Start();
        RigOptions o;
        o.realNetwork = true;
        rig_ = std::make_unique<ClientRig>(ClientSettingsFor(server_.Port()), o);
    }
    // The client goes first, while the server it talks to is still up.
    void TearDown() override { rig_.reset(); }

    // Runs frames until the completion was called; the record it got, if any.
    std::optional<WebRequestData> Await(Outcome& out) {
        // The completion writes into `out` through a pointer, so `out` must stay alive until it
        // has run. A completion that got no record also ends the wait; the result is then empty.
        EXPECT_TRUE(rig_->PumpUntil([&] { return out.called; })) << "no completion";
        return out.record;
    }
    std::string NewUser() {
        Outcome out;
        rig_->web->GetNewUserID(out.Callback());
        auto r = Await(out);
        EXPECT_TRUE(r && r->errcd == 0);
        return r ? r->userid : std::string();
    }
    // `call` receives the completion and must pass it to exactly one request. Without a record the
    // errcd check sees -1 and fails, and an empty record is returned so that the caller can still
    // read its fields.
    WebRequestData Ok(const std::function<void(WebCallback)>& call) {
        Outcome out;
        call(out.Callback());
        auto r = Await(out);
        EXPECT_TRUE(r);
        EXPECT_EQ(r ? r->errcd : -1, 0);
        return r.value_or(WebRequestData{});
    }
    // For records sent without a completion: frames until the database shows them.
    bool AwaitRow(const std::string& countSql, std::int64_t want) {
        // The count must equal `want`; a higher one never matches and the wait runs out. A query
        // that fails gives -1, so it cannot pass for an expected count of zero or more.
        return rig_->PumpUntil([&] { return server_.Query(countSql) == want; });
    }

    ServerHarness server_;
    std::unique_ptr<ClientRig> rig_;
};

TEST_F(GameClientIntegrationTest, NewUserIdAndLoginRecord) {
    rig_->app.device->language = engine::SystemLanguage::Japanese;
    EXPECT_EQ(NewUser(), "1");
    EXPECT_EQ(NewUser(), "2");
    EXPECT_EQ(server_.Query("SELECT lang_jp FROM users WHERE id = 1"), 1);
    EXPECT_EQ(server_.Query("SELECT COUNT(*) FROM users WHERE os = 'TestOS 1.0' AND "
                            "device = 'TestDevice'"),
              2);
    rig_->web->SendLoginLog("2", 14, 2500, 6);
    ASSERT_TRUE(
        AwaitRow("SELECT COUNT(*) FROM logins WHERE user_id = 2 AND play_cnt = 14 AND "
                 "coins = 2500 AND levels = 6",
                 1));
    // Both records are sent without waiting in between. Each is then awaited by itself, so it does
    // not matter which one is stored first.
    rig_->web->SendCoinLog("2", 105, "638400000000000000", 300);
    rig_->web->SendDrinkLog("2", "638400000000000001", 1);
    ASSERT_TRUE(AwaitRow("SELECT COUNT(*) FROM coin_records WHERE kind = 105 AND amount = 300", 1));
    ASSERT_TRUE(AwaitRow("SELECT COUNT(*) FROM drink_records WHERE amount = 1", 1));
}

TEST_F(GameClientIntegrationTest, BestTimesAndWinsAreRankedWithTies) {
    std::vector<std::string> u;
    for (int i = 0; i < 4; ++i) u.push_back(NewUser());
    auto entry = Ok([&](WebCallback cb) { rig_->web->SendScoreTime(u[0], 10.5f, cb); });
    // A time is held as 30000 minus its milliseconds, so faster is higher: 10.5 s gives 30000 -
    // 10500 = 19500, and 9.75 s gives 20250.
    EXPECT_EQ(entry.score, 30000 - 10500);
    EXPECT_EQ(server_.Query("SELECT time_score FROM users WHERE id = " + u[0]), 19500);
    Ok([&](WebCallback cb) { rig_->web->SendScoreTime(u[1], 9.75f, cb); });
    Ok([&](WebCallback cb) { rig_->web->SendScoreTime(u[2], 10.5f, cb); });
    // A slower time later does not lower the held best.
    EXPECT_EQ(Ok([&](WebCallback cb) { rig_->web->SendScoreTime(u[1], 12.0f, cb); }).score, 20250);
    auto rank = [&](const std::string& uid, bool time) {
        return Ok([&](WebCallback cb) {
                   time ? rig_->web->GetRankTime(uid, cb) : rig_->web->GetRankWin(uid, cb);
               })
            .userrank;
    };
    // The scores are 20250 for u[1] and 19500 for both u[0] and u[2], so the tied pair shares rank
    // 2. u[3] has sent no time, and rank 0 stands for no entry.
    EXPECT_EQ(rank(u[1], true), 1);
    EXPECT_EQ(rank(u[0], true), 2);
    EXPECT_EQ(rank(u[2], true), 2);
    EXPECT_EQ(rank(u[3], true), 0);

    Ok([&](WebCallback cb) { rig_->web->SendScoreWin(u[3], 12, cb); });
    Ok([&](WebCallback cb) { rig_->web->SendScoreWin(u[0], 5, cb); });
    Ok([&](WebCallback cb) { rig_->web->SendScoreWin(u[1], 5, cb); });
    EXPECT_EQ(rank(u[3], false), 1);
    EXPECT_EQ(rank(u[0], false), 2);
    EXPECT_EQ(rank(u[1], false), 2);
    EXPECT_EQ(rank(u[2], false), 0);
}

TEST_F(GameClientIntegrationTest, TopHundredAndAroundMeAtBothEndsOfTheTable) {
    // 150 players stored directly (times 10.000 s, 10.010 s ... with pairs tied), then served.
    std::vector<gameserver::PlayerRow> rows;
    for (gameserver::UserId id = 1; id <= 150; ++id) {
        // Integer division pairs the ids: 1 and 2 get 20000, 3 and 4 get 19990, and so on down to
        // 149 and 150 with 30000 - 10740 = 19260.
        rows.push_back({id, 30000 - (10000 + 10 * static_cast<std::int32_t>((id - 1) / 2)),
                        std::nullopt, id == 1 ? "Leader" : ""});
    }
    ASSERT_TRUE(server_.Store().ImportPlayers(rows));
    // The rows went straight into the store, while rankings are loaded in Start, so the server is
    // restarted. It may come back on another port, hence a new client with new settings.
    rig_.reset();
    server_.Stop();
    server_.Start();
    RigOptions o;
    o.realNetwork = true;
    rig_ = std::make_unique<ClientRig>(ClientSettingsFor(server_.Port()), o);

    // With `true` the reply is the top of the table. Player 77 has a time, yet userrank is 0 in
    // this form, and 100 entries come back although 30 is passed.
    auto top = Ok([&](WebCallback cb) { rig_->web->GetRankListTime("77", 30, true, cb); });
    EXPECT_EQ(top.userrank, 0);
    ASSERT_EQ(top.list_userid.size(), 100u);
    ASSERT_EQ(top.list_score.size(), 100u);
    ASSERT_EQ(top.list_username.size(), 100u);
    EXPECT_EQ(top.list_userid.front(), 1);
    EXPECT_EQ(top.list_username.front(), "Leader");
    EXPECT_EQ(top.list_score.front(), 20000);
    // Tied players are listed by rising id, so the hundredth entry is player 100, after 99 with
    // the same score.
    EXPECT_EQ(top.list_userid.back(), 100);
    for (std::size_t i = 1; i < top.list_score.size(); ++i) {
        EXPECT_GE(top.list_score[i - 1], top.list_score[i]);
    }

    // The window around a player keeps 100 entries and is shifted at the ends of the table. Player
    // 75 gets 50 above and 49 below (25 to 124); player 150 has nobody below, so it becomes 51 to
    // 150.
    struct Case {
        const char* uid;
        int rank;
        int first;
        int last;
    };
    // Player 2 ties player 1 for first place; 150 ties 149 for rank 149.
    for (const Case& c : {Case{"2", 1, 1, 100}, Case{"1", 1, 1, 100}, Case{"150", 149, 51, 150},
                          Case{"75", 75, 25, 124}}) {
        auto mine = Ok([&](WebCallback cb) { rig_->web->GetRankListTime(c.uid, 100, false, cb); });
        EXPECT_EQ(mine.userrank, c.rank) << c.uid;
        ASSERT_EQ(mine.list_userid.size(), 100u) << c.uid;
        EXPECT_EQ(mine.list_userid.front(), c.first) << c.uid;
        EXPECT_EQ(mine.list_userid.back(), c.last) << c.uid;
    }
}

TEST_F(GameClientIntegrationTest, NameIsSetThenEmptied) {
    auto uid = NewUser();
    // The win puts the player on the win table; the lists read below need that entry to show the
    // name.
    Ok([&](WebCallback cb) { rig_->web->SendScoreWin(uid, 3, cb); });
    // The characters &, = and + have a meaning in a form body, so the name only comes back whole
    // if it is escaped on the way out and decoded once.
    auto set = Ok([&](WebCallback cb) { rig_->web->EntryLBName(uid, "ゆうた & co=1+1", cb); });
    EXPECT_EQ(set.lbname, "ゆうた & co=1+1");
    auto list = Ok([&](WebCallback cb) { rig_->web->GetRankListWin(uid, 100, false, cb); });
    ASSERT_EQ(list.list_username.size(), 1u);
    EXPECT_EQ(list.list_username[0], "ゆうた & co=1+1");
    auto cleared = Ok([&](WebCallback cb) { rig_->web->EntryLBName(uid, "", cb); });
    EXPECT_EQ(cleared.lbname, "");
    list = Ok([&](WebCallback cb) { rig_->web->GetRankListWin(uid, 100, false, cb); });
    EXPECT_EQ(list.list_username[0], "");
}

TEST_F(GameClientIntegrationTest, PresentIsReturnedOnceThenNoMore) {
    auto uid = NewUser();
    // The present is addressed to user 1, the id the first player of a fresh database gets.
    auto seq = server_.Store().AddPresent(1, 1000, 5, "いつもありがとう");
    ASSERT_TRUE(seq);
    auto box = Ok([&](WebCallback cb) { rig_->web->CheckPBox(uid, cb); });
    EXPECT_EQ(box.seq, *seq);
    EXPECT_EQ(box.msg, "いつもありがとう");
    EXPECT_EQ(box.coin, 1000);
    EXPECT_EQ(box.drink, 5);
    rig_->web->ReceiveP(box.seq);
    // ReceiveP has no completion. The next check must wait for the stored mark, or it could arrive
    // first and find the present again.
    ASSERT_TRUE(AwaitRow("SELECT COUNT(*) FROM presents WHERE received IS NOT NULL", 1));
    EXPECT_EQ(Ok([&](WebCallback cb) { rig_->web->CheckPBox(uid, cb); }).seq, 0);
}

TEST_F(GameClientIntegrationTest, ForgedCheckIsRefusedAndChangesNothing) {
    auto uid = NewUser();
    // Gives the player values that the forged requests would visibly change: 11 s is held as
    // 19000, and an accepted 9 s would raise it to 21000.
    Ok([&](WebCallback cb) { rig_->web->SendScoreTime(uid, 11.0f, cb); });
    Ok([&](WebCallback cb) { rig_->web->EntryLBName(uid, "Ann", cb); });
    // A client that signs with other texts: each request reaches the server and is refused.
    rig_.reset();
    RigOptions o;
    o.realNetwork = true;
    GameSettings forged = ClientSettingsFor(server_.Port());
    forged.requestCheckTail = "NotTheTail";
    rig_ = std::make_unique<ClientRig>(forged, o);
    // The lambdas hold rig_ by reference, so they send through the client with the wrong tail.
    for (auto call : std::vector<std::function<void(WebCallback)>>{
             [&](WebCallback cb) { rig_->web->SendScoreTime(uid, 9.0f, cb); },
             [&](WebCallback cb) { rig_->web->SendScoreWin(uid, 50, cb); },
             [&](WebCallback cb) { rig_->web->EntryLBName(uid, "Mallory", cb); },
             [&](WebCallback cb) { rig_->web->GetNewUserID(cb); },
         }) {
        Outcome out;
        call(out.Callback());
        auto r = Await(out);
        ASSERT_TRUE(r) << "a refusal is still a record";
        EXPECT_NE(r->errcd, 0);
    }
    EXPECT_EQ(server_.Query("SELECT time_score FROM users WHERE id = " + uid), 19000);
    EXPECT_EQ(server_.Query("SELECT win_score IS NULL FROM users WHERE id = " + uid), 1);
    EXPECT_EQ(server_.Query("SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(server_.Query("SELECT name = 'Ann' FROM users WHERE id = " + uid), 1);
}

TEST_F(GameClientIntegrationTest, ConfigurationFromTheServerAndOneDownloadAtATime) {
    rig_->SetPlayerJapanese(true);
    std::vector<int> calls;
    rig_->config->ConnectConfigFile([&] { calls.push_back(1); });
    rig_->config->ConnectConfigFile([&] { calls.push_back(2); });
    ASSERT_TRUE(rig_->PumpUntil([&] { return !rig_->config->Loading; }));
    // Two more frames give a stray first completion time to show up before the calls are compared.
    rig_->app.RunFrames(2);
    // The second request came during the first download: it started no other one, and its
    // completion took the place of the first.
    EXPECT_EQ(calls, (std::vector<int>{2}));
    EXPECT_EQ(server_.LogLinesContaining("GET adorder/0417.txt"), 1);
    ASSERT_TRUE(rig_->config->Loaded);
    EXPECT_FALSE(rig_->config->Error);
    // The shipped default file.
    EXPECT_EQ(rig_->config->AdBannerNetworkIDs, (std::vector<int>{6, 7}));
    EXPECT_EQ(rig_->config->AdInsteNetworkIDs, (std::vector<int>{6, 7, 9}));
    EXPECT_EQ(rig_->config->BannerReloadSec, 180);
    EXPECT_EQ(rig_->config->GetRewardCoinMinMax(), (std::pair<int, int>{2000, 4000}));
    std::string message = rig_->config->GetInsteWatingMessage();
    EXPECT_TRUE(message == "しばらくお待ちください…" || message == "次のレースの準備中です")
        << message;
}

TEST(GameClientFailures, ErrorStatusWithJsonBodyAndMissingFileAreFailures) {
    httplib::Server broken;
    broken.Post(".*", [](const httplib::Request&, httplib::Response& res) {
        // The body alone would pass as a new user with id 5, so the test shows that the status
        // decides.
        res.status = 500;
        res.set_content(R"({"errcd":0,"userid":"5"})", "application/json");
    });
    // Bound before the thread starts, so the port is known and can go into the client's settings.
    int port = broken.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { broken.listen_after_bind(); });
    while (!broken.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        // The inner scope ends the client before the server is stopped.
        RigOptions o;
        o.realNetwork = true;
        ClientRig rig(ClientSettingsFor(port), o);
        Outcome out;
        rig.web->GetNewUserID(out.Callback());
        ASSERT_TRUE(rig.PumpUntil([&] { return out.called; }));
        EXPECT_FALSE(out.record);
        bool done = false;
        rig.config->ConnectConfigFile([&] { done = true; });  // no GET route: 404
        ASSERT_TRUE(rig.PumpUntil([&] { return done; }));
        EXPECT_TRUE(rig.config->Error);
        EXPECT_FALSE(rig.config->Loaded);
    }
    // stop makes listen_after_bind return; only then can the thread be joined.
    broken.stop();
    serving.join();
}

TEST(GameClientFailures, NoServerMeansNoRecordAndDefaults) {
    // A port that was free a moment ago; nothing listens there.
    const int port = testing_support::UnusedLoopbackPort();
    ASSERT_NE(port, 0);
    RigOptions o;
    o.realNetwork = true;
    ClientRig rig(ClientSettingsFor(port), o);
    Outcome out;
    rig.web->GetRankTime("1", out.Callback());
    bool done = false;
    rig.config->ConnectConfigFile([&] { done = true; });
    // Both requests run at the same time, and both completions must be called even though no
    // connection is made.
    ASSERT_TRUE(rig.PumpUntil([&] { return out.called && done; }));
    EXPECT_FALSE(out.record);
    EXPECT_TRUE(rig.config->Error);
    // The network list holds usable defaults although nothing was downloaded.
    EXPECT_EQ(rig.config->AdRewardNetworkIDs, (std::vector<int>{6, 7, 9}));
}

}  // namespace
