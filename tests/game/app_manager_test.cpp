// Start-up and scene changes of the application manager on the stepped clock.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Crypto.h"
#include "engine/Prefs.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"
#include "support/TestApp.h"

using engine::FakeHttpClient;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::TestAppOptions;

namespace {
// Used for tolerances, which are easier to judge in frames than in seconds.
constexpr double kFrame = 1.0 / 60.0;

// Looks for a part of the path, so the host and whatever follows in the address do not matter.
bool IsConfig(const FakeHttpClient::Request& r) {
    return r.method == "GET" && r.url.find("ap/adorder/") != std::string::npos;
}
bool Is(const FakeHttpClient::Request& r, const char* endpoint) {
    return r.url.find(endpoint) != std::string::npos;
}

// Counts all requests the client has recorded, answered or not, so a result is a total and not the
// number since an earlier check.
int Count(const FakeHttpClient& h, const char* endpoint) {
    int n = 0;
    for (auto& r : h.Requests()) n += Is(r, endpoint) ? 1 : 0;
    return n;
}

// Runs until the title load starts and returns when that was.
double TitleLoadStart(TestApp& app, double maxSeconds = 10) {
    // If the phase is not reached in time, the caller still gets the current time, and its
    // comparison with the expected one fails.
    app.RunUntil([] { return AppManager::currentGamePhase == GamePhase::BeforeTitle; }, maxSeconds);
    return app.Now();
}
}  // namespace

TEST(AppManagerStartUp, WithoutNetworkTheTitleComesAfterTwelveTicksAndConfigurationRetriesGrow) {
    TestAppOptions o;
    o.frameSeconds = 0.02;  // a long run; 0.3 s and the retry delays are whole frames
    TestApp app(o);
    std::vector<double> configTimes;
    // Set before Boot so that the very first configuration request is timed as well.
    app.http->SetResponder(
        [&](const FakeHttpClient::Request& r) -> std::optional<engine::HttpResponse> {
            if (IsConfig(r)) configTimes.push_back(app.Now());
            return FakeHttpClient::ConnectionFailed();
        });
    app.Boot();
    const double bootAt = app.Now();
    EXPECT_EQ(AppManager::currentGamePhase, GamePhase::Launch);
    double title = TitleLoadStart(app);
    // Twelve ticks of 0.3 s, with room for one frame of 0.02 s.
    EXPECT_NEAR(title - bootAt, 3.6, 0.021);
    ASSERT_TRUE(app.RunUntilScene("TitleScene", 2));
    const double titleStart = app.Now();

    // The delays checked below add up to 1272 s after the title starts, so 1400 s leaves room for
    // the last one.
    app.RunSeconds(1400);
    // The retry at 3 s, then the title's own request at its start, which replaces the pending
    // retry: the delays go on growing from there in one chain.
    ASSERT_GE(configTimes.size(), 11u);
    EXPECT_NEAR(configTimes[1] - configTimes[0], 3, 0.05);
    EXPECT_NEAR(configTimes[2], titleStart, 0.05) << "the title asks at its start";
    // The delay doubles after each failure: 3, then 6, which the title's request cuts short, then
    // 12 up to 192. The next would be 384 and is held at 300.
    const double expected[] = {12, 24, 48, 96, 192, 300, 300, 300};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NEAR(configTimes[i + 3] - configTimes[i + 2], expected[i], 0.05)
            << "retry " << i + 3;
    EXPECT_EQ(DataManager::Instance->UserID, "") << "no identity without a server";
    EXPECT_EQ(Count(*app.http, "loginlog.php"), 0);
}

TEST(AppManagerStartUp, ConfigurationAfterOneSecondBringsTheTitleOnTheFourthTick) {
    TestApp app;
    app.http->SetResponder(
        [](const FakeHttpClient::Request& r) -> std::optional<engine::HttpResponse> {
            // Without a value the request stays open until Reply is called for it.
            if (IsConfig(r)) return std::nullopt;  // answered by hand below
            return FakeHttpClient::ConnectionFailed();
        });
    app.Boot();
    const double bootAt = app.Now();
    // One second passes with the request still open, so the ticks at 0.3, 0.6 and 0.9 s find no
    // configuration.
    app.RunUntil([&] { return app.Now() - bootAt >= 1.0; }, 2);
    // Goes by index because Reply names the request by its place in the list.
    for (std::size_t i = 0; i < app.http->Count(); ++i)
        if (IsConfig(app.http->Requests()[i]))
            app.http->Reply(i, FakeHttpClient::Json(R"({"rewardRatio":[30,10]})"));
    double title = TitleLoadStart(app);
    // The answer comes at 1.0 s, but the start-up looks on its 0.3 s ticks, and the next of those
    // is at 1.2 s.
    EXPECT_NEAR(title - bootAt, 1.2, 1.5 * kFrame);
    EXPECT_TRUE(AppManager::Instance->WebConf->Loaded);
    EXPECT_EQ(AdsManager::Instance->initializeCount, 1)
        << "consent skipped: the networks start after the load";
}

TEST(AppManagerStartUp, ANewIdentityIsStoredAndTheLoginRecordWaitsForTheNextRun) {
    // Declared outside both runs, so the folder and what the first run stored in it are still
    // there for the second.
    TempDir dir;
    TestAppOptions o;
    o.dataDir = dir.path();
    {
        // The inner block ends the first application before the second is made, so the second
        // knows the identity from the stored data alone.
        TestApp app(o);
        app.http->SetResponder(
            [](const FakeHttpClient::Request& r) -> std::optional<engine::HttpResponse> {
                if (Is(r, "newuid.php"))
                    return FakeHttpClient::Json(R"({"errcd":0,"userid":"12345"})");
                return FakeHttpClient::ConnectionFailed();
            });
        app.Boot();
        app.RunSeconds(1);
        EXPECT_EQ(DataManager::Instance->UserID, "12345");
        EXPECT_EQ(Count(*app.http, "loginlog.php"), 0);
        const auto& nu = app.http->Requests()[0];
        // The identity and the configuration are both asked for at the start, and either may come
        // first.
        ASSERT_TRUE(Is(nu, "newuid.php") || Is(app.http->Requests()[1], "newuid.php"));
        DataManager::Instance->AddCoin(70);  // flushes the identity with it
    }
    TestApp app(o);
    app.http->SetResponder(
        [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
    app.Boot();
    app.RunSeconds(1);
    // The connection fails, but Count looks at what was sent, so the record shows up all the same.
    ASSERT_EQ(Count(*app.http, "loginlog.php"), 1);
    for (auto& r : app.http->Requests()) {
        if (!Is(r, "loginlog.php")) continue;
        // The order is checked along with the names, because the hash below depends on it.
        std::vector<std::string> keys = r.Keys();
        EXPECT_EQ(keys,
                  (std::vector<std::string>{"diu", "play_cnt", "coins", "levels", "rand", "ck"}));
        EXPECT_EQ(r.Field("diu").value(), "12345");
        EXPECT_EQ(r.Field("coins").value(), "70");
        EXPECT_EQ(r.Field("levels").value(), "0");
        EXPECT_EQ(r.Field("rand").value().size(), 36u);
        // Rebuilds the text behind ck: a fixed start, the values of the other fields in sending
        // order without names or separators, and a fixed end. Moving or adding a field changes the
        // hash.
        std::string text = "test";
        for (auto& [k, v] : r.fields)
            if (k != "ck") text += v;
        text += "testtail";
        EXPECT_EQ(r.Field("ck").value(), engine::Md5Hex(text));
    }
    // The title screen asks for the configuration each time it starts; the record is still once.
    AppManager::Instance->LoadWebConfig();
    AppManager::Instance->CreateUserIDorSendLoginLog();
    AppManager::Instance->SendLoginLog();
    app.RunSeconds(1);
    // The first record did not get through, yet none of these calls sends it again.
    EXPECT_EQ(Count(*app.http, "loginlog.php"), 1);
}

TEST(AppManagerScenes, ASecondLoadInTheSameFrameIsIgnored) {
    TestApp app;
    app.http->SetResponder(
        [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
    for (const char* name : {"SceneA", "SceneB"})
        app.world.RegisterScene(name, [name](engine::World& w, engine::Scene&) {
            w.CreateObject(std::string(name) + "Root");
        });
    app.Boot();
    ASSERT_TRUE(app.RunUntilScene("TitleScene", 5));
    // The title is still fading in when its scene becomes active, and a load asked for during a
    // fade is dropped. Without this wait SceneA would be ignored too.
    app.RunUntil([] { return !AppManager::Instance->IsFading(); }, 2);
    AppManager::Instance->LoadScene("SceneA");
    // SceneA's transition has begun by now, so this request is dropped, not queued: two seconds
    // later SceneA is still active.
    AppManager::Instance->LoadScene("SceneB");
    AppManager::Instance->FadeInAction([] { FAIL() << "dropped while a transition runs"; });
    app.RunSeconds(2);
    EXPECT_EQ(app.world.GetActiveScene()->name(), "SceneA");
    EXPECT_FALSE(AppManager::Instance->IsFading());
}

TEST(AppManagerScenes, FadeLoadTakesAboutAThirdOfASecondEachWayAlsoWhilePaused) {
    TestApp app;
    app.http->SetResponder(
        [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
    app.world.RegisterScene("SceneA",
                            [](engine::World& w, engine::Scene&) { w.CreateObject("ARoot"); });
    app.Boot();
    ASSERT_TRUE(app.RunUntilScene("TitleScene", 5));
    app.RunUntil([] { return !AppManager::Instance->IsFading(); }, 2);
    app.world.SetTimeScale(0);  // fades run on real time
    const double start = app.Now();
    AppManager::Instance->LoadScene("SceneA");
    app.RunUntilScene("SceneA", 2);
    // The scene changes when the screen is fully dark, after the first third of a second.
    EXPECT_NEAR(app.Now() - start, 1.0 / 3.0, 3 * kFrame);
    app.RunUntil([] { return !AppManager::Instance->IsFading(); }, 2);
    // Measured from the same start, so it covers both fades; the wider tolerance takes in the
    // frames lost in each.
    EXPECT_NEAR(app.Now() - start, 2.0 / 3.0, 5 * kFrame);
    EXPECT_EQ(AppManager::Instance->fadeCanvas->alpha, 0.0f);
}

TEST(AppManagerScenes, InterstitialLoadWaitsInTheDarkUntilTheScreenIsTapped) {
    TestApp app;
    app.http->SetResponder(
        [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
    app.world.RegisterScene("SceneA",
                            [](engine::World& w, engine::Scene&) { w.CreateObject("ARoot"); });
    app.Boot();
    ASSERT_TRUE(app.RunUntilScene("TitleScene", 5));
    app.RunUntil([] { return !AppManager::Instance->IsFading(); }, 2);
    AppManager::Instance->LoadSceneWithInterstitialAd("SceneA");
    // The fade takes a third of a second, so the screen has been dark for a while and the load is
    // already held back.
    app.RunSeconds(1.0);
    EXPECT_FALSE(app.Click("Black"))
        << "the dark screen does not take taps before the advert was asked for";
    app.RunSeconds(5.0);
    EXPECT_EQ(app.world.GetActiveScene()->name(), "TitleScene") << "no advert ends on its own here";
    EXPECT_TRUE(AppManager::Instance->isWaitingInsteAdsEnd);
    // The tap ends the wait; the second after it is for the scene change.
    EXPECT_TRUE(app.Click("Black"));
    app.RunSeconds(1.0);
    EXPECT_EQ(app.world.GetActiveScene()->name(), "SceneA");
}

TEST(AppManagerScenes, FadeInActionRunsTheCallbackUnderTheDarkAndComesBack) {
    TestApp app;
    app.http->SetResponder(
        [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
    app.Boot();
    ASSERT_TRUE(app.RunUntilScene("TitleScene", 5));
    app.RunUntil([] { return !AppManager::Instance->IsFading(); }, 2);
    // If the callback never runs, this value makes the time difference negative and the check
    // below fails.
    double calledAt = -1;
    float alphaAtCall = 0;
    const double start = app.Now();
    AppManager::Instance->FadeInAction([&] {
        calledAt = app.Now();
        alphaAtCall = AppManager::Instance->fadeCanvas->alpha;
    });
    app.RunSeconds(1.0);
    EXPECT_NEAR(calledAt - start, 1.0 / 3.0, 3 * kFrame);
    // Compared exactly: the callback must run with the screen fully dark, so that what it changes
    // is not seen.
    EXPECT_EQ(alphaAtCall, 1.0f);
    // One second is longer than the two fades of a third each, so the screen is clear again.
    EXPECT_FALSE(AppManager::Instance->IsFading());
}

TEST(AppManagerServices, SharePathAndRecordsNeedAnIdentity) {
    TestApp app;
    app.http->SetResponder(
        [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
    app.Boot();
    AppManager& am = *AppManager::Instance;
    EXPECT_EQ(am.GetPathForSaveShareImage(), app.dataDir() + "/Zipfoot_SS.jpg");
    EXPECT_EQ(am.GetPathForSaveShareImage(), am.GetPathForSaveShareImage());
    std::size_t before = app.http->Count();
    // Without an identity these are dropped, not kept for later: once the id is set, just the
    // three new calls add requests.
    am.SendCoinLogCharBuy(3, 20000);
    am.SendDrinkLog(1);
    EXPECT_EQ(app.http->Count(), before) << "no records without a user id";
    DataManager::Instance->UserID = "9";
    am.SendCoinLogCharBuy(3, 20000);
    am.SendCoinLogGoSupportBuy(2, 500);
    am.SendDrinkLog(1);
    ASSERT_EQ(app.http->Count(), before + 3);
    const auto& reqs = app.http->Requests();
    EXPECT_EQ(reqs[before].Field("k").value(), "3");
    // Support item 2 is sent as 102, while a character goes out under its own number, so the two
    // kinds of purchase stay apart in the one field.
    EXPECT_EQ(reqs[before + 1].Field("k").value(), "102");
    EXPECT_EQ(reqs[before + 1].Field("amt").value(), "500");
    // Ticks of the local time: 2024-04-01 12:00 and a little.
    long long ticks = std::stoll(reqs[before + 2].Field("ti").value());
    // Subtracted as whole numbers before the conversion, so a large tick count loses no digits in
    // the double. The record may be up to one second away from noon.
    EXPECT_NEAR(static_cast<double>(ticks - engine::TicksFromCivil({2024, 4, 1, 12, 0, 0})) /
                    engine::kTicksPerSecond,
                0.0, 1.0);
}
