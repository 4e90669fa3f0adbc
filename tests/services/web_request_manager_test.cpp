// The game's request builder and its failure handling, against the scripted HTTP client.
#include <gtest/gtest.h>

#include <regex>

#include "GameClientRig.h"
#include "engine/Crypto.h"

namespace {

using engine::FakeHttpClient;
using gameclient_testing::ClientRig;
using gameclient_testing::Outcome;
using gameclient_testing::SettingsFor;

// Lower-case hexadecimal in groups of 8, 4, 4, 4 and 12; upper-case digits would not match.
const std::regex kGuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");

// Calls on rig.web are recorded by the scripted HTTP client, where a test inspects the fields or
// supplies a reply; replies reach the completions only when a frame runs. GoogleTest builds a new
// fixture for each test, so request counts start from zero.
class WebRequestManagerTest : public ::testing::Test {
  protected:
    // The head and tail given here must stay equal to the literals in ExpectedCheck.
    ClientRig rig{SettingsFor(8780, "HeAd", "TailText")};
    FakeHttpClient& http() { return *rig.app.http; }

    // The request's "ck" recomputed here from its values: head + values (incl. rand) + tail.
    static std::string ExpectedCheck(const FakeHttpClient::Request& r) {
        std::string text = "HeAd";
        // Stops before the last field, which is "ck" itself. Only values are joined, without names
        // or separators, so their order matters: fields diu=42 and rand=R give "HeAd42RTailText".
        // Writing i + 1 < size() also avoids the wrap-around of size() - 1 on an empty list.
        for (std::size_t i = 0; i + 1 < r.fields.size(); ++i) text += r.fields[i].second;
        return engine::Md5Hex(text + "TailText");
    }
};

// Each case makes one call and compares the request it produced with the expected endpoint and
// fields, then checks the two fields that are appended to every request.
TEST_F(WebRequestManagerTest, EveryOperationPostsItsFieldsInOrderThenRandAndCheck) {
    // Only supplies a completion where one is required; no reply is scripted, so nothing is
    // delivered to it.
    Outcome ignore;
    struct Case {
        std::function<void()> call;
        std::string endpoint;
        std::vector<std::pair<std::string, std::string>> fields;  // before rand
    };
    auto* w = rig.web;
    // The new-user request reports these two device texts, so they have to be set before the calls
    // in the loop run.
    rig.app.device->os = "Linux 6.1";
    rig.app.device->model = "Desk PC";
    // Fields are compared by position, so their order here is part of the expectation. Values are
    // the texts as sent: 10.5 seconds becomes "10500", and a negative coin count keeps its sign.
    const Case cases[] = {
        {[&] { w->GetNewUserID(ignore.Callback()); },
         "newuid.php",
         {{"os", "Linux 6.1"}, {"dvname", "Desk PC"}, {"lang_jp", "0"}}},
        {[&] { w->SendLoginLog("42", 7, -3, 12); },
         "loginlog.php",
         {{"diu", "42"}, {"play_cnt", "7"}, {"coins", "-3"}, {"levels", "12"}}},
        {[&] { w->SendScoreTime("42", 10.5f, ignore.Callback()); },
         "entryrank_time.php",
         {{"diu", "42"}, {"score_time", "10500"}}},
        {[&] { w->SendScoreWin("42", 31, ignore.Callback()); },
         "entryrank_win.php",
         {{"diu", "42"}, {"score_win", "31"}}},
        {[&] { w->GetRankTime("42", ignore.Callback()); }, "getrank_time.php", {{"diu", "42"}}},
        {[&] { w->GetRankWin("42", ignore.Callback()); }, "getrank_win.php", {{"diu", "42"}}},
        {[&] { w->GetRankListTime("42", 30, false, ignore.Callback()); },
         "getranklist_time.php",
         {{"diu", "42"}, {"limit", "30"}}},
        {[&] { w->GetRankListWin("42", 100, false, ignore.Callback()); },
         "getranklist_win.php",
         {{"diu", "42"}, {"limit", "100"}}},
        // A top-100 list names no player, whatever the caller passed.
        {[&] { w->GetRankListTime("42", 30, true, ignore.Callback()); },
         "getranklist_time.php",
         {{"diu", "0"}, {"limit", "100"}}},
        {[&] { w->GetRankListWin("42", 7, true, ignore.Callback()); },
         "getranklist_win.php",
         {{"diu", "0"}, {"limit", "100"}}},
        {[&] { w->EntryLBName("42", "ゆうた & co", ignore.Callback()); },
         "updatelbname.php",
         {{"diu", "42"}, {"lbname", "ゆうた & co"}}},
        // An empty name is still sent, and adds nothing to the check text.
        {[&] { w->EntryLBName("42", "", ignore.Callback()); },
         "updatelbname.php",
         {{"diu", "42"}, {"lbname", ""}}},
        {[&] { w->SendCoinLog("42", 103, "638700000000000000", 500); },
         "coinlog.php",
         {{"diu", "42"}, {"k", "103"}, {"ti", "638700000000000000"}, {"amt", "500"}}},
        {[&] { w->SendDrinkLog("42", "638700000000000001", 20); },
         "drinklog.php",
         {{"diu", "42"}, {"ti", "638700000000000001"}, {"amt", "20"}}},
        {[&] { w->CheckPBox("42", ignore.Callback()); }, "check_pbox.php", {{"diu", "42"}}},
        // The receipt carries no user id.
        {[&] { w->ReceiveP(17); }, "receive_p.php", {{"seq", "17"}}},
    };
    for (const auto& c : cases) {
        // Requests pile up unanswered over the loop, so each case checks for an increase of one,
        // not a fixed total.
        std::size_t before = http().Count();
        c.call();
        ASSERT_EQ(http().Count(), before + 1) << c.endpoint;
        const auto& r = http().Last();
        EXPECT_EQ(r.method, "POST") << c.endpoint;
        EXPECT_EQ(r.url, "http://127.0.0.1:8780/ap/zipfoot/api/" + c.endpoint);
        EXPECT_EQ(r.timeoutSec, 6.0) << c.endpoint;
        // Two more than listed, for rand and ck. It is an ASSERT because the lines below index
        // into the fields and would run past the end if some were missing.
        ASSERT_EQ(r.fields.size(), c.fields.size() + 2) << c.endpoint;
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(r.fields[i].first, c.fields[i].first) << c.endpoint;
            EXPECT_EQ(r.fields[i].second, c.fields[i].second) << c.endpoint;
        }
        const auto& rand = r.fields[c.fields.size()];
        const auto& ck = r.fields[c.fields.size() + 1];
        EXPECT_EQ(rand.first, "rand");
        EXPECT_TRUE(std::regex_match(rand.second, kGuid)) << rand.second;
        EXPECT_EQ(ck.first, "ck");
        EXPECT_EQ(ck.second, ExpectedCheck(r)) << c.endpoint;
    }
}

TEST_F(WebRequestManagerTest, CheckIsMd5OfHeadValuesAndTail) {
    // ExpectedCheck hashes with the engine's own Md5Hex, so an error in that function would go
    // unnoticed there; the fixed digest below comes from an independent implementation. The hashed
    // text is "HeAd123rTailText", to which the empty name adds nothing.
    std::vector<ParamsKeyAndValue> params = {{"diu", "123"}, {"lbname", ""}, {"rand", "r"}};
    // md5("HeAd" "123" "" "r" "TailText"), computed with Python's hashlib.
    EXPECT_EQ(rig.web->HashStringForRequestParam(params), "a1a19ce46aa793f86c196a50567787dc");
}

// User and endpoint are the same, so rand alone separates the two requests, and ck differs because
// rand is part of the hashed text. It must therefore be drawn anew for each request, not once per
// frame.
TEST_F(WebRequestManagerTest, TwoCallsInOneFrameDifferInRandAndCheck) {
    rig.web->GetRankTime("5", nullptr);
    rig.web->GetRankTime("5", nullptr);
    ASSERT_EQ(http().Count(), 2u);
    EXPECT_NE(http().Requests()[0].Field("rand"), http().Requests()[1].Field("rand"));
    EXPECT_NE(http().Requests()[0].Field("ck"), http().Requests()[1].Field("ck"));
}

TEST(WebRequestManagerScoreTime, WholeMillisecondsRoundedHalfToEvenInSinglePrecision) {
    struct Case {
        float seconds;
        int millis;
    };
    // 10.0625, 10.1875 and 12.3125 are exact in binary, so times 1000 they land precisely on a
    // half. Rounding halves up would give 10063 and 12313 where 10062 and 12312 are expected. The
    // remaining values round to the nearest: 9876.54 to 9877, and 29999.6 up to 30000.
    const Case cases[] = {
        {10.5f, 10500},    {10.0625f, 10062},  // 10062.5 exactly: to the even neighbour, down
        {10.1875f, 10188},                     // 10187.5 exactly: to the even neighbour, up
        {12.3125f, 12312}, {9.87654f, 9877},  {10.523f, 10523}, {1.0f, 1000}, {29.9996f, 30000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebRequestManager::ScoreTimeMillis(c.seconds), c.millis) << c.seconds;
    }
}

TEST_F(WebRequestManagerTest, FailuresReachTheCompletionAsNoRecord) {
    struct Case {
        const char* what;
        engine::HttpResponse answer;
    };
    // The two error statuses carry well-formed records with errcd 0, so a client that parsed the
    // body without looking at the status would deliver a record and fail here.
    const Case cases[] = {
        {"connection refused", FakeHttpClient::ConnectionFailed()},
        {"time-out", FakeHttpClient::TimedOut()},
        {"HTTP 500 with a JSON body", FakeHttpClient::Status(500, R"({"errcd":0,"userrank":3})")},
        {"HTTP 404", FakeHttpClient::Status(404, R"({"errcd":0})")},
        {"a body that is not JSON", FakeHttpClient::Json("<html>busy</html>")},
        {"JSON that is not an object", FakeHttpClient::Json("[1,2]")},
    };
    for (const auto& c : cases) {
        Outcome out;
        rig.web->GetRankTime("5", out.Callback());
        ASSERT_TRUE(http().ReplyNext(c.answer));
        EXPECT_FALSE(out.called) << c.what << ": completions wait for the frame";
        rig.app.RunFrames(1);
        // The completion has to run exactly once even on failure, with a null record as the only
        // sign, so that a caller waiting for the answer can go on.
        EXPECT_EQ(out.calls, 1) << c.what;
        EXPECT_FALSE(out.record) << c.what;
    }
}

TEST_F(WebRequestManagerTest, RecordsAreParsedByExactKeysAndErrorCodesPassedOn) {
    Outcome list;
    rig.web->GetRankListTime("5", 100, false, list.Callback());
    // "UserRank":99 follows "userrank":12, so matching keys without regard to case would be
    // exposed by a rank of 99. The unknown "extra" must not spoil the rest of the record.
    http().ReplyNext(FakeHttpClient::Json(
        R"({"errcd":0,"userrank":12,"list_userid":[4,5],"list_score":[20000,19500],)"
        R"("list_username":["Ann",""],"UserRank":99,"extra":true})"));
    Outcome refused;
    rig.web->CheckPBox("5", refused.Callback());
    // A refusal by the server is not a transport failure: the completion gets a record with errcd
    // 4, not null, so callers have to check both.
    http().ReplyNext(FakeHttpClient::Json(R"({"errcd":4})"));
    Outcome present;
    rig.web->CheckPBox("5", present.Callback());
    http().ReplyNext(
        FakeHttpClient::Json(R"({"errcd":0,"seq":9,"msg":"cheat","coin":100,"drink":2})"));
    Outcome user;
    rig.web->GetNewUserID(user.Callback());
    // The user id arrives as a string, here the largest 32-bit signed value, and must come through
    // unchanged.
    http().ReplyNext(FakeHttpClient::Json(R"({"errcd":0,"userid":"2147483647"})"));
    // One frame delivers all four waiting completions.
    rig.app.RunFrames(1);

    ASSERT_TRUE(list.record);
    EXPECT_EQ(list.record->userrank, 12);
    EXPECT_EQ(list.record->list_userid, (std::vector<int>{4, 5}));
    EXPECT_EQ(list.record->list_score, (std::vector<int>{20000, 19500}));
    EXPECT_EQ(list.record->list_username, (std::vector<std::string>{"Ann", ""}));
    ASSERT_TRUE(refused.record);
    EXPECT_EQ(refused.record->errcd, 4);
    ASSERT_TRUE(present.record);
    EXPECT_EQ(present.record->seq, 9);
    EXPECT_EQ(present.record->msg, "cheat");
    EXPECT_EQ(present.record->coin, 100);
    EXPECT_EQ(present.record->drink, 2);
    ASSERT_TRUE(user.record);
    EXPECT_EQ(user.record->userid, "2147483647");
}

TEST_F(WebRequestManagerTest, CompletionsRunInArrivalOrder) {
    std::vector<int> order;
    rig.web->GetRankTime("1", [&](const WebRequestData*) { order.push_back(1); });
    rig.web->GetRankTime("2", [&](const WebRequestData*) { order.push_back(2); });
    // Reply takes the index of the request, counted from 0, so the second request is answered
    // first. Both completions run in the same frame, in the order of the replies and not of the
    // requests.
    http().Reply(1, FakeHttpClient::Json(R"({"errcd":0})"));
    http().Reply(0, FakeHttpClient::Json(R"({"errcd":0})"));
    rig.app.RunFrames(1);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(WebRequestManagerTest, RecordsWithoutCompletionLoseFailuresSilently) {
    rig.web->SendLoginLog("1", 1, 1, 1);
    rig.web->SendCoinLog("1", 3, "1", 1);
    rig.web->SendDrinkLog("1", "1", 1);
    rig.web->ReceiveP(1);
    EXPECT_EQ(http().Count(), 4u);
    // ReplyNext returns false once no request is waiting, which ends the loop after all four have
    // failed.
    while (http().ReplyNext(FakeHttpClient::ConnectionFailed())) {
    }
    // The failures are processed in this frame, where there is no completion to call; the test
    // passes if that neither crashes nor leaves a request in flight.
    rig.app.RunFrames(1);
    EXPECT_EQ(http().InFlight(), 0);
}

}  // namespace
