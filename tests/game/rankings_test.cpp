// Rankings on the client: ranks from a list of scores with ties at the top, in the middle and at
// the end, around the player at the top and the bottom of the ranking, the default name, the
// score texts; and the ranking dialog over the title with its tabs, indicators and scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"
#include "game/server/RankingDialogController.h"
#include "game/server/RankingRow.h"
#include "game/server/WebRequestData.h"
#include "support/TitleRig.h"

using namespace engine;

namespace {

// Checks how a server's score list becomes ranked rows, first by calling RankRows directly and
// then through the dialog opened from the title. The direct tests build WebRequestData by hand or
// from a table of cases; the dialog tests feed JSON from ListJson through a fake HTTP client.
// Answers and profile values have to be set before the dialog opens, because opening it already
// sends the request. Later checks read the dialog's row data, its row objects and the requests it
// made.
struct RankCase {
    const char* what;
    int userrank;
    std::vector<int> scores;
    int me;  // index of the player's row, -1 when absent
    std::vector<int> ranks;
};

// Fills the three parallel lists to the same length, which RankRows insists on. Ids are the index
// plus 100, so the player's row can be named by its index.
WebRequestData ListOf(const RankCase& c) {
    WebRequestData d;
    d.userrank = c.userrank;
    for (std::size_t i = 0; i < c.scores.size(); ++i) {
        d.list_userid.push_back(static_cast<int>(i) + 100);
        d.list_score.push_back(c.scores[i]);
        d.list_username.push_back("P" + std::to_string(i));
    }
    return d;
}

// Without a row for the player this gives "7", an id no row can have because ids start at 100.
std::string MeOf(const RankCase& c) {
    return c.me < 0 ? "7" : std::to_string(c.me + 100);
}

}  // namespace

// Rows with equal scores take the rank of the first row in their run, and the next score skips the
// places used up. A userrank of 0 counts from 1; otherwise the player's run is given userrank and
// the other rows are counted from there.
TEST(Rankings, TiesShareARankAndAnchorOnThePlayer) {
    // For userrank 10 with the player at index 3, the run of 80s starts at index 3, so index 0 has
    // rank 10 - 3 = 7 and index 5 has 12. If the player is tied at index 3 but the run starts at
    // 2, userrank 997 makes index 0 rank 995. With the player absent, the first row follows
    // userrank: 10 gives 11.
    const std::vector<RankCase> cases = {
        {"top 100, tie in the middle", 0, {50, 40, 40, 30}, -1, {1, 2, 2, 4}},
        {"top 100, tie at the top", 0, {90, 90, 90, 70, 60}, -1, {1, 1, 1, 4, 5}},
        {"top 100, tie at the end", 0, {90, 80, 70, 70}, -1, {1, 2, 3, 3}},
        {"top 100 with the player in it", 0, {90, 80, 80, 70}, 2, {1, 2, 2, 4}},
        {"around me, ties above and below",
         10,
         {100, 90, 90, 80, 80, 70},
         3,
         {7, 8, 8, 10, 10, 12}},
        {"around me, the player first", 1, {100, 90, 90, 80}, 0, {1, 2, 2, 4}},
        {"around me, tied for first", 1, {100, 100, 90}, 1, {1, 1, 3}},
        {"around me, the player last", 998, {60, 50, 50, 40}, 3, {995, 996, 996, 998}},
        {"around me, tied last", 997, {60, 50, 40, 40}, 3, {995, 996, 997, 997}},
        {"around me, a tie run ends the list below the player",
         20,
         {70, 60, 50, 50, 50},
         1,
         {19, 20, 21, 21, 21}},
        {"around me, the player not in the list", 10, {70, 60, 60}, -1, {11, 12, 12}},
        {"empty list", 0, {}, -1, {}},
    };
    for (const RankCase& c : cases) {
        WebRequestData d = ListOf(c);
        auto rows = RankRows(&d, MeOf(c));
        // An empty list still gives a result, with no rows in it; that is not a refusal.
        ASSERT_TRUE(rows) << c.what;
        std::vector<int> ranks;
        for (const auto& r : *rows) ranks.push_back(r.rank);
        EXPECT_EQ(ranks, c.ranks) << c.what;
    }
}

TEST(Rankings, UnusableAnswersAreRefused) {
    EXPECT_FALSE(RankRows(nullptr, "1"));
    WebRequestData err;
    err.errcd = 3;
    EXPECT_FALSE(RankRows(&err, "1"));
    // Two ids and scores but one name: walking the lists by one index would run past the names.
    WebRequestData uneven;
    uneven.list_userid = {1, 2};
    uneven.list_score = {10, 9};
    uneven.list_username = {"a"};
    EXPECT_FALSE(RankRows(&uneven, "1"));
}

TEST(Rankings, EmptyNamesBecomeTheDefaultName) {
    WebRequestData d;
    d.list_userid = {12345, 1};
    d.list_score = {10, 9};
    d.list_username = {"", "Ann"};
    auto rows = RankRows(&d, "");
    ASSERT_TRUE(rows);
    // The id in base 36, padded to six digits: 12345 = 9 * 1296 + 18 * 36 + 33, and 18 is I, 33 is
    // X.
    EXPECT_EQ((*rows)[0].playerName, "User-0009IX");
    EXPECT_EQ((*rows)[0].userID, "12345");
    EXPECT_EQ((*rows)[1].playerName, "Ann");
}

TEST(Rankings, LabelsAndScores) {
    EXPECT_EQ(RankLabel(1234, true), "1,234 位");
    EXPECT_EQ(RankLabel(1234, false), "rank: 1,234");
    EXPECT_EQ(RankLabel(0, false), "---");
    // Time scores are 30000 minus the milliseconds, so a faster run scores higher: 30000 - 19477 =
    // 10523 ms, shown as 10.523.
    EXPECT_EQ(RankingScoreText(19477, true), "10.523");
    EXPECT_EQ(RankingScoreText(30000 - 9580, true), "9.580");
    EXPECT_EQ(RankingScoreText(12345, false), "12,345");
}

// ---------------------------------------------------------------- the dialog over the title

namespace {

// Builds a successful answer with consecutive ids from first and scores falling from 25000 by
// step, so a step other than 0 gives no ties. Names at index 0, 3, 6 and so on are empty, to bring
// out the default name.
std::string ListJson(int userrank, int first, int count, int step = 10) {
    std::string ids, scores, names;
    for (int i = 0; i < count; ++i) {
        const char* sep = i ? "," : "";
        ids += sep + std::to_string(first + i);
        scores += sep + std::to_string(25000 - i * step);
        names += std::string(sep) + (i % 3 == 0 ? "\"\"" : "\"Runner" + std::to_string(i) + "\"");
    }
    return R"({"errcd":0,"userrank":)" + std::to_string(userrank) + R"(,"list_userid":[)" + ids +
           R"(],"list_score":[)" + scores + R"(],"list_username":[)" + names + "]}";
}

struct RankingDialog : ::testing::Test {
    title_testing::TitleRig rig;
    void SetUp() override { rig.Launch(); }
    // Looked up anew at each call, and null while no dialog is open.
    RankingDialogController* Dialog() {
        return rig.app().world.FindObjectOfType<RankingDialogController>();
    }
    void Open() {
        rig.title()->OnClickLeaderBoard();
        ASSERT_TRUE(rig.app().RunUntil([&] { return Dialog() && Dialog()->isShown; }, 2.0));
        // The row checks follow directly after Open, so these frames give the answer time to
        // arrive and fill the list.
        rig.app().RunFrames(3);
    }
    std::vector<RankingRow*> Rows() {
        std::vector<RankingRow*> rows;
        for (auto* r : rig.app().world.FindObjectsOfType<RankingRow>()) rows.push_back(r);
        return rows;
    }
};

}  // namespace

TEST_F(RankingDialog, TopHundredListsRankedRowsAndTheTabIsRemembered) {
    rig.answers["getranklist_time.php"] = ListJson(0, 1, 100);
    // 0 is the top 100 tab and 1 the tab around the player.
    rig.profile().SetLastSelectedTimeRanking100orMe(0);
    Open();
    EXPECT_EQ(AppManager::currentGamePhase, GamePhase::Ranking);
    EXPECT_EQ(Dialog()->textTitle->text, "Time Ranking");
    auto* req = rig.LastRequest("getranklist_time.php");
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->Field("diu").value(), "0");
    EXPECT_EQ(req->Field("limit").value(), "100");
    ASSERT_EQ(Dialog()->listRankRowData.size(), 100u);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(Dialog()->listRankRowData[0].playerName, "User-000001");
    EXPECT_FALSE(rig.Active("RankingConnecting"));
    EXPECT_FALSE(rig.Active("RankingError"));

    // Around me before any score was sent: nothing to ask, the list stays empty.
    ASSERT_TRUE(rig.app().Click("TabAroundMe"));
    EXPECT_EQ(rig.profile().LastSelectedTimeRanking100orMe, 1);
    // Old rows may still be found while their destruction is pending, so either state counts as
    // empty.
    EXPECT_TRUE(Rows().empty() || Rows().front()->gameObject().destroyPending());
    EXPECT_EQ(rig.Requests("getranklist_time.php"), 1);

    ASSERT_TRUE(rig.app().Click("ButtonRankingClose"));
    rig.app().RunSeconds(1.0);
    EXPECT_EQ(AppManager::currentGamePhase, GamePhase::Title);
    EXPECT_EQ(rig.app().world.GetSceneByName("DialogRanking"), nullptr);
}

TEST_F(RankingDialog, AroundMeHighlightsThePlayerAndScrollsToTheRow) {
    // The player (42) is row 60 of 100 around rank 500.
    rig.answers["getranklist_time.php"] = ListJson(500, -17, 100);
    // A best time must have been sent before the tab around the player asks the server at all.
    rig.profile().SetLastSentBestTime(12.0f);
    Open();
    auto* req = rig.LastRequest("getranklist_time.php");
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->Field("diu").value(), "42");
    RankingDialogController* dlg = Dialog();
    ASSERT_NE(dlg->rowPlayer, nullptr);
    // Ids start at -17, so the player's 42 is at index 59, and that row takes the userrank.
    EXPECT_EQ(dlg->rowPlayer->rank, 500);
    EXPECT_EQ(dlg->rowPlayer->textRank->color, dlg->colorMe);
    // No scores are tied, so the first row is 59 places above the player: 500 - 59 = 441.
    EXPECT_EQ(dlg->listRankRowData.front().rank, 441);
    // Five rows above the lower edge of the view.
    auto* view = dlg->rectScrollView->gameObject().GetComponent<RectTransform>();
    // Where the player's row starts below the top of the view: its place in the content less the
    // distance scrolled.
    const float rowTop = 59 * dlg->rowHeight - dlg->scrollContent->anchoredPosition.y;
    EXPECT_NEAR(rowTop, view->size().y - 5 * dlg->rowHeight, 0.5f);
    EXPECT_TRUE(dlg->rectScrollView->inertia);
}

TEST_F(RankingDialog, AFailedListShowsTheErrorNotice) {
    rig.profile().SetLastSelectedTimeRanking100orMe(0);
    Open();  // no answer set: the request fails
    EXPECT_TRUE(rig.Active("RankingError"));
    EXPECT_FALSE(rig.Active("RankingConnecting"));
    EXPECT_TRUE(Dialog()->listRankRowData.empty());
}

TEST_F(RankingDialog, OnlyTheLatestTabsAnswerFillsTheList) {
    // Needed so that the second tab sends a request too; otherwise there would be no two answers
    // to mix up.
    rig.profile().SetLastSentBestTime(12.0f);
    rig.profile().SetLastSelectedTimeRanking100orMe(0);
    // Answers are held back and released by hand, the earlier one last.
    rig.app().http->SetResponder(
        [](const FakeHttpClient::Request&) -> std::optional<HttpResponse> { return std::nullopt; });
    rig.title()->OnClickLeaderBoard();
    ASSERT_TRUE(rig.app().RunUntil([&] { return Dialog() && Dialog()->isShown; }, 2.0));
    rig.app().RunFrames(2);
    Dialog()->OnTop100OrMyRankSelected(1);
    rig.app().RunFrames(2);
    auto& reqs = rig.app().http->Requests();
    // Other requests may be in the log, so the indices of the list requests are collected; Reply
    // takes such an index.
    std::vector<std::size_t> lists;
    for (std::size_t i = 0; i < reqs.size(); ++i)
        if (reqs[i].url.find("getranklist_time.php") != std::string::npos) lists.push_back(i);
    ASSERT_EQ(lists.size(), 2u);
    // The newer request gets 5 rows and the older one 100, so the final size tells whose answer
    // filled the list.
    rig.app().http->Reply(lists[1], FakeHttpClient::Json(ListJson(3, 40, 5)));
    rig.app().RunFrames(2);
    rig.app().http->Reply(lists[0], FakeHttpClient::Json(ListJson(0, 1, 100)));
    rig.app().RunFrames(2);
    EXPECT_EQ(Dialog()->listRankRowData.size(), 5u) << "the top-100 answer came too late";
}

// Rows whose time a race replay verified carry the mark; others, and lists from a server that
// sends no marks, do not.
TEST_F(RankingDialog, VerifiedTimesCarryTheVerifiedMark) {
    std::string list = ListJson(0, 1, 4);
    // Goes in just before the closing brace, which is the last character, so the new field is
    // inside the object.
    list.insert(list.size() - 1, R"(,"list_verified":[1,0,1,0])");
    rig.answers["getranklist_time.php"] = list;
    rig.profile().SetLastSelectedTimeRanking100orMe(0);
    Open();
    ASSERT_EQ(Dialog()->listRankRowData.size(), 4u);
    std::vector<bool> marked;
    for (const auto& row : Dialog()->listRankRowData) marked.push_back(row.verified);
    EXPECT_EQ(marked, (std::vector<bool>{true, false, true, false}));
    int shown = 0;
    for (RankingRow* r : Rows()) {
        ASSERT_NE(r->objVerified, nullptr);
        EXPECT_EQ(r->objVerified->activeSelf(), r->verified);
        shown += r->objVerified->activeSelf() ? 1 : 0;
    }
    EXPECT_EQ(shown, 2);

    // Without any marks the list is still accepted, and its rows count as not verified.
    WebRequestData old;
    old.list_userid = {5, 6};
    old.list_score = {100, 90};
    old.list_username = {"a", "b"};
    auto rows = RankRows(&old, "5");
    ASSERT_TRUE(rows);
    EXPECT_FALSE((*rows)[0].verified);
    EXPECT_FALSE((*rows)[1].verified);
}
