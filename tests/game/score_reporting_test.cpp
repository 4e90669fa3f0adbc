// Reporting the best time and the wins: once per improvement, again until confirmed.
#include <gtest/gtest.h>

#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "support/TestApp.h"

using engine::FakeHttpClient;
using testing_support::TestApp;

namespace {
// Drives the reporting of the best time and the wins through a booted test app with a scripted
// HTTP client. Each test sets a profile value, triggers a report, runs two frames, then checks the
// recorded requests and the profile's sent flags. Requests are counted by a piece of their address
// and add up over the whole test, so a retry shows as a higher total. The responder reads serverOk
// and reply when a request arrives, so a test must change them before it reports.
int Count(const FakeHttpClient& h, const char* endpoint) {
    int n = 0;
    for (auto& r : h.Requests()) n += r.url.find(endpoint) != std::string::npos ? 1 : 0;
    return n;
}

struct Reporting : ::testing::Test {
    TestApp app;
    bool serverOk = true;
    std::string reply = R"({"errcd":0})";
    void SetUp() override {
        app.http->SetResponder(
            [this](const FakeHttpClient::Request& r) -> std::optional<engine::HttpResponse> {
                // Matches both entryrank_time.php and entryrank_win.php; a request to another
                // address fails to connect.
                if (r.url.find("entryrank") != std::string::npos)
                    return serverOk ? FakeHttpClient::Json(reply)
                                    : FakeHttpClient::ConnectionFailed();
                return FakeHttpClient::ConnectionFailed();
            });
        app.Boot();
        DataManager::Instance->UserID = "42";
    }
    void Report() {
        AppManager::Instance->ReportScoreTimeToGameService();
        app.RunFrames(2);
    }
};
}  // namespace

TEST_F(Reporting, NothingIsSentWithoutATimeOrAnIdentity) {
    Report();
    EXPECT_EQ(Count(*app.http, "entryrank_time.php"), 0) << "best time 0, nothing submitted yet";
    DataManager::Instance->bestTime = 12.0f;
    DataManager::Instance->UserID.clear();
    Report();
    EXPECT_EQ(Count(*app.http, "entryrank_time.php"), 0);
}

TEST_F(Reporting, AnImprovementIsSentOnceAndAFailureAgainAtTheNextTrigger) {
    DataManager& d = *DataManager::Instance;
    d.bestTime = 12.0f;
    Report();
    ASSERT_EQ(Count(*app.http, "entryrank_time.php"), 1);
    // The time goes out in thousandths: 12.0 becomes 12000, and 11.5 below becomes 11500.
    EXPECT_EQ(app.http->Last().Field("score_time").value(), "12000");
    EXPECT_TRUE(d.LastSentBestTimeFlag);
    Report();
    EXPECT_EQ(Count(*app.http, "entryrank_time.php"), 1) << "confirmed: not sent again";

    d.bestTime = 11.5f;
    serverOk = false;
    Report();
    EXPECT_EQ(Count(*app.http, "entryrank_time.php"), 2);
    EXPECT_EQ(app.http->Last().Field("score_time").value(), "11500");
    EXPECT_FALSE(d.LastSentBestTimeFlag);
    // The value is recorded although the request failed, so only the flag tells a confirmed time
    // from one that must go again.
    EXPECT_FLOAT_EQ(d.LastSentBestTime, 11.5f);
    serverOk = true;
    Report();
    EXPECT_EQ(Count(*app.http, "entryrank_time.php"), 3) << "the unconfirmed value goes again";
    EXPECT_TRUE(d.LastSentBestTimeFlag);
    Report();
    EXPECT_EQ(Count(*app.http, "entryrank_time.php"), 3);
}

TEST_F(Reporting, AnErrcdThatIsNotAnIntegerIsARefusal) {
    DataManager& d = *DataManager::Instance;
    float best = 13.0f;
    // The string "0" must not pass for the number 0. 4294967296 is 2 to the power 32, so cutting
    // it to 32 bits would leave 0 and look like success.
    for (const char* refusal :
         {R"({"errcd":"1"})", R"({"errcd":"0"})", R"({"errcd":null})", R"({"errcd":1.5})",
          R"({"errcd":true})", R"({"errcd":[0]})", R"({"errcd":4294967296})"}) {
        reply = refusal;
        // Each round lowers the time by 0.1, from 12.9 down to 12.3, so each reply answers a new
        // improvement.
        d.bestTime = best -= 0.1f;
        Report();
        EXPECT_FALSE(d.LastSentBestTimeFlag) << refusal;
    }
    reply = R"({"errcd":0})";
    Report();
    EXPECT_TRUE(d.LastSentBestTimeFlag) << "the unconfirmed time goes again and is confirmed";
}

TEST_F(Reporting, WinsFollowTheSameRule) {
    DataManager& d = *DataManager::Instance;
    AppManager::Instance->ReportScoreWinsToGameService();
    app.RunFrames(2);
    EXPECT_EQ(Count(*app.http, "entryrank_win.php"), 0);
    d.netVSResult = "5,3";
    AppManager::Instance->ReportScoreWinsToGameService();
    app.RunFrames(2);
    ASSERT_EQ(Count(*app.http, "entryrank_win.php"), 1);
    // Of "5,3" the number after the comma is the one reported.
    EXPECT_EQ(app.http->Last().Field("score_win").value(), "3");
    EXPECT_TRUE(d.LastSentVsWinsFlag);
    AppManager::Instance->ReportScoreWinsToGameService();
    app.RunFrames(2);
    EXPECT_EQ(Count(*app.http, "entryrank_win.php"), 1);
}
