// The title and the ranking dialog against the real game server on 127.0.0.1, holding 1,000
// seeded players (ties included, some without a name) and a present for the test user: the
// title shows the server's rank for the player, the counters and the lit present box; the
// dialog's top 100 and around-me lists are the server's rows, ranked as the full ranking ranks
// them (equal scores share a rank; around the player, a tie that began above the window is
// counted from the window's top, since the list cannot show it).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "GameServerHarness.h"
#include "engine/http/CurlHttpClient.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/screens/CurrencyButtons.h"
#include "game/screens/TitleController.h"
#include "game/screens/TitleHub.h"
#include "game/server/RankingDialogController.h"
#include "game/server/RankingRow.h"
#include "services/gameserver/SqliteStore.h"
#include "support/TestApp.h"

namespace {

using gameserver::testing::ServerHarness;
using testing_support::TestApp;

constexpr int kSeeded = 1000;

// Best times of 9.800 s to 12.799 s in steps that repeat, so many players share a time.
std::int32_t SeededTimeScore(int i) {
    return 30000 - (9800 + (i * 37) % 3000 / 10 * 10);
}

GameSettings SettingsOn(int port) {
    GameSettings s;
    s.gameServerBase = "http://127.0.0.1:" + std::to_string(port) + "/";
    s.configServerBase = s.gameServerBase;
    s.configSku = "0417";
    s.requestCheckHead = gameserver::testing::kHead;
    s.requestCheckTail = gameserver::testing::kTail;
    return s;
}

// 1 + the number of players with a strictly better score: the rank every row should show.
int CompetitionRank(const std::vector<std::int32_t>& all, std::int32_t score) {
    return 1 + static_cast<int>(std::count_if(all.begin(), all.end(),
                                              [score](std::int32_t s) { return s > score; }));
}

bool Waiting(const std::string& t) {
    return t.empty() || t.find('.') != std::string::npos || t.find_first_not_of(' ') == t.npos;
}

}  // namespace

TEST(TitleAgainstServer, RankCountersPresentAndBothListsMatchTheServer) {
    ServerHarness server("title");
    {
        std::string error;
        auto store = gameserver::SqliteStore::Open(server.DbFile(), &error);
        ASSERT_TRUE(store) << error;
        std::vector<gameserver::PlayerRow> rows;
        for (int i = 1; i <= kSeeded; ++i) {
            gameserver::PlayerRow p;
            p.id = static_cast<gameserver::UserId>(i);
            p.timeScore = SeededTimeScore(i);
            if (i % 4 == 0) p.winScore = i % 50;
            p.name = i % 5 == 0 ? "" : "Runner" + std::to_string(i);
            rows.push_back(p);
        }
        ASSERT_TRUE(store->ImportPlayers(rows));
    }
    server.Start();

    TestApp app;
    app.settings = SettingsOn(server.Port());
    app.settings.consentRegion = false;  // consent has tests of its own
    app.world.SetHttp(engine::MakeCurlHttpClient());
    app.http = nullptr;
    app.Boot();
    auto titleSettled = [] {
        return AppManager::currentGamePhase == GamePhase::Title &&
               !AppManager::Instance->IsFading();
    };
    ASSERT_TRUE(app.PumpUntil(
        [&] { return !DataManager::Instance->UserID.empty() && titleSettled(); }, 15));
    DataManager& d = *DataManager::Instance;
    const std::string uid = d.UserID;
    ASSERT_EQ(uid, std::to_string(kSeeded + 1));
    while (d.tutorialMode < 4) d.NextTutorial();
    d.SetLastLoginDateAndSave(0);  // today's bonus taken: the present box alone speaks
    d.AddCoin(1234);
    d.AddDrink(3);
    d.SetBestTime(11.111f);  // score 18889, inside the seeded range
    ASSERT_TRUE(server.Store().AddPresent(static_cast<gameserver::UserId>(kSeeded + 1), 500, 2,
                                          "Thanks for racing!"));

    // The race result reports a new best time before the player is back on the title.
    AppManager::Instance->ReportScoreTimeToGameService();
    ASSERT_TRUE(app.PumpUntil([&] { return d.LastSentBestTimeFlag; }, 15))
        << "the server confirms the best time";
    AppManager::Instance->LoadScene("TitleScene");
    ASSERT_TRUE(app.PumpUntil([] { return AppManager::Instance->IsFading(); }, 5));
    ASSERT_TRUE(app.PumpUntil(titleSettled, 15));
    auto* tc = app.world.FindObjectOfType<TitleController>();
    ASSERT_NE(tc, nullptr);

    // The rank: the server's own answer, as the title writes it.
    ASSERT_TRUE(app.PumpUntil([&] { return !Waiting(tc->textRank->text); }, 15))
        << tc->textRank->text;
    auto own = server.Call("getrank_time.php", {{"diu", uid}});
    ASSERT_EQ(own.value("errcd", -1), 0);
    const int myRank = own.value("userrank", 0);
    std::vector<std::int32_t> all;
    for (int i = 1; i <= kSeeded; ++i) all.push_back(SeededTimeScore(i));
    all.push_back(30000 - 11111);
    EXPECT_EQ(myRank, CompetitionRank(all, 30000 - 11111));
    EXPECT_EQ(tc->textRank->text, "rank: " + std::to_string(myRank));
    EXPECT_EQ(tc->textBest->text, "11.111");
    EXPECT_EQ(tc->coinButton->textCoins->text, "1,234");
    EXPECT_EQ(tc->drinkButton->textDrinks->text, "3");

    // The present lights the button; a tap grants it and the server marks it received.
    ASSERT_TRUE(app.PumpUntil([] { return AppManager::Instance->IsPBoxOn; }, 15));
    ASSERT_TRUE(app.PumpUntil(
        [&] {
            auto* b = app.Find(title_buttons::kPresentBox);
            return b && b->GetComponent<engine::Button>()->IsInteractable();
        },
        3));
    EXPECT_EQ(AppManager::Instance->MsgPBox, "Thanks for racing!");
    ASSERT_TRUE(app.Click(title_buttons::kPresentBox));
    EXPECT_EQ(d.coin, 1734);
    EXPECT_EQ(d.drink, 5);
    std::optional<gameserver::Present> waiting;
    ASSERT_TRUE(app.PumpUntil(
        [&] {
            return server.Store().OldestWaitingPresent(static_cast<gameserver::UserId>(kSeeded + 1),
                                                       &waiting) &&
                   !waiting;
        },
        15))
        << "acknowledged; still waiting: " << (waiting ? waiting->seq : 0)
        << ", held: " << AppManager::Instance->seqPBox;
    app.RunSeconds(0.5);  // the message has opened
    ASSERT_TRUE(app.Click("Button1"));
    app.RunSeconds(0.6);
    EXPECT_EQ(tc->coinButton->textCoins->text, "1,734");

    // Both lists of the ranking dialog against the server's answers for the same requests.
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab == 0 ? "top 100" : "around me");
        d.SetLastSelectedTimeRanking100orMe(tab);
        tc->OnClickLeaderBoard();
        RankingDialogController* dlg = nullptr;
        ASSERT_TRUE(app.PumpUntil(
            [&] {
                dlg = app.world.FindObjectOfType<RankingDialogController>();
                return dlg && dlg->isShown && !dlg->listRankRowData.empty();
            },
            15));
        auto answer =
            server.Call("getranklist_time.php", {{"diu", tab == 0 ? "0" : uid}, {"limit", "100"}});
        const auto ids = answer["list_userid"].get<std::vector<int>>();
        const auto scores = answer["list_score"].get<std::vector<int>>();
        const auto names = answer["list_username"].get<std::vector<std::string>>();
        ASSERT_EQ(dlg->listRankRowData.size(), ids.size());
        EXPECT_EQ(ids.size(), 100u);
        bool sawMe = false;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const RankingRowData& row = dlg->listRankRowData[i];
            EXPECT_EQ(row.userID, std::to_string(ids[i]));
            EXPECT_EQ(row.score, scores[i]);
            EXPECT_EQ(row.playerName,
                      names[i].empty() ? DataManager::DummyUserName(ids[i]) : names[i]);
            if (tab == 1 && scores[i] == scores[0]) {
                // A tie that began above the window cannot be seen from the list: its rows
                // share one rank, counted from the window's top.
                EXPECT_EQ(row.rank, dlg->listRankRowData[0].rank) << "row " << i;
                EXPECT_GE(row.rank, CompetitionRank(all, scores[i])) << "row " << i;
            } else {
                EXPECT_EQ(row.rank, CompetitionRank(all, scores[i])) << "row " << i;
            }
            sawMe = sawMe || row.userID == uid;
        }
        if (tab == 1) {
            EXPECT_TRUE(sawMe);
            ASSERT_NE(dlg->rowPlayer, nullptr);
            EXPECT_EQ(dlg->rowPlayer->rank, myRank);
        }
        dlg->OnClickClose();
        ASSERT_TRUE(
            app.PumpUntil([&] { return app.world.GetSceneByName("DialogRanking") == nullptr; }, 5));
    }
}
