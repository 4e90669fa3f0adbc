// The race result's video bonus against the real game server and advert service on 127.0.0.1:
// a new player finishes a single-player race, taps the result's video button and watches the
// rewarded video to its end; the coins grow by exactly what the button offered, once, and the
// advert service records one reward. Around it: a video closed early pays nothing and leaves
// the offer open, no fill anywhere gives the not-ready message, and a paid bonus cannot be
// taken again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "GameServerHarness.h"
#include "engine/http/CurlHttpClient.h"
#include "engine/ui/Ui.h"
#include "engine/video/FfmpegVideo.h"
#include "game/ads/AdViews.h"
#include "game/ads/AdsManager.h"
#include "game/ads/AdsThirdNet.h"
#include "game/app/AppManager.h"
#include "game/app/CommonMessageDialog.h"
#include "game/app/HeadlessPlayer.h"
#include "game/app/TextFormat.h"
#include "game/profile/DataManager.h"
#include "game/race/GameController.h"
#include "support/AdServiceThread.h"
#include "support/TestApp.h"

namespace {

using gameserver::testing::ServerHarness;
using testing_support::AdServiceThread;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::TestAppOptions;

const std::string kSource = ZIPFOOT_SOURCE_DIR;

// One player's run: the game server serving the shipped configuration, the advert service, and
// the game booted on a fresh profile folder with the real HTTP client and video decoder.
struct RigOptions {
    adservice::AdServiceSettings ads = AdServiceThread::Defaults();
    // A player past the tutorial, on a configuration that offers the bonus at every result.
    bool tutorialDone = false;
};

struct RaceRewardRig {
    explicit RaceRewardRig(RigOptions o = {}) : server("reward"), svc(o.ads), options(o) {
        nlohmann::json config;
        std::ifstream(kSource + "/config/adorder/0417.txt") >> config;
        if (o.tutorialDone) {
            config["rewardInterval"] = {0, 0};
            config["rewardRatio"] = {100, 100};
        }
        std::ofstream(server.Dir() / "adorder" / "0417.txt") << config.dump();
        server.Start();
        TestAppOptions a;
        a.dataDir = data.path();
        app.emplace(a);
        app->settings.gameServerBase = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
        app->settings.configServerBase = app->settings.gameServerBase;
        app->settings.configSku = "0417";
        app->settings.requestCheckHead = gameserver::testing::kHead;
        app->settings.requestCheckTail = gameserver::testing::kTail;
        app->settings.adServiceBase = svc.base();
        app->world.SetHttp(engine::MakeCurlHttpClient());
        app->http = nullptr;
        app->world.SetVideo(engine::MakeFfmpegVideoBackend());
    }

    // Boots, waits for the networks to start on the title, and races level 0 with the headless
    // player until the result is shown; then waits for the result's buttons.
    void RaceToTheResult() {
        app->Boot();
        ASSERT_TRUE(app->PumpUntil(
            [] { return AdsManager::Instance && AdsManager::Instance->IsConsent; }, 15))
            << "the configuration arrives and the networks start";
        if (options.tutorialDone) {
            DataManager& d = *DataManager::Instance;
            while (d.tutorialMode < 4) d.NextTutorial();
            d.SetLastLoginDateAndSave(0);  // today's login bonus taken
            // The title asks for a video on each visit; this visit began before the networks.
            AdsManager::Instance->LoadReward();
            ASSERT_TRUE(AdsReady()) << "the result offers the bonus only with a video ready";
        }
        coinsBefore = DataManager::Instance->coin;
        HeadlessPlayerOptions po;
        po.tapsPerSecond = 13;
        HeadlessPlayer player(app->world, po, [](const std::string&) {});
        std::string error;
        ASSERT_EQ(player.Run([&](double s) { app->clock->Advance(s); }, error), 0) << error;
        gc = app->world.FindObjectOfType<GameController>();
        ASSERT_NE(gc, nullptr);
        ASSERT_TRUE(gc->lastResult.shown);
        coinsAfterRace = DataManager::Instance->coin;
        ASSERT_EQ(coinsAfterRace, coinsBefore + gc->lastResult.coins);
        ASSERT_TRUE(app->RunUntil([&] { return Visible("ButtonRetry"); }, 10));
        ASSERT_TRUE(Visible("ButtonReward")) << "the result offers the video bonus";
    }

    bool Visible(const char* name) const {
        engine::GameObject* go = app->Find(name);
        return go && go->activeInHierarchy();
    }
    // The coins the button offers, as the player reads them.
    int OfferedCoins() const {
        std::string t = gc->textCoinMovieReward->text;
        std::erase(t, ',');
        return std::stoi(t);
    }
    bool AdsReady() {
        return app->PumpUntil([] { return AdsManager::Instance->IsRewardAdsReady(); }, 10);
    }
    FullScreenAdView* View() const { return app->world.FindObjectOfType<FullScreenAdView>(); }
    // Waits for the rewarded video to be on screen, decoding, with its countdown.
    bool VideoPlaying() {
        return app->PumpUntil(
            [&] { return View() && View()->rewarded && View()->secondsLeft() > 0; }, 10);
    }
    // Taps the advert's close button once it is there.
    bool CloseTheAdvert() {
        if (!app->PumpUntil([&] { return Visible("AdCloseButton"); }, 10)) return false;
        if (!app->Click("AdCloseButton")) return false;
        app->RunFrames(2);
        return View() == nullptr;
    }
    int Rewards() {
        // The report travels on its own; give it a moment on the wall clock.
        app->PumpUntil([] { return false; }, 0.3);
        int n = 0;
        for (int net : {6, 7, 9}) n += svc.service().stats().Of(net, "rewarded").rewards;
        return n;
    }
    int CoinsOnDisk() {
        app.reset();
        TestAppOptions o;
        o.dataDir = data.path();
        TestApp again(o);
        again.http->SetResponder([](const engine::FakeHttpClient::Request&) {
            return engine::FakeHttpClient::ConnectionFailed();
        });
        again.Boot();
        return DataManager::Instance->coin;
    }

    ServerHarness server;
    AdServiceThread svc;
    RigOptions options;
    TempDir data;
    std::optional<TestApp> app;
    GameController* gc = nullptr;
    int coinsBefore = 0, coinsAfterRace = 0;
};

TEST(RaceVideoBonus, WatchedToTheEndPaysTheOfferedCoinsOnce) {
    RaceRewardRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.RaceToTheResult());
    const int offered = rig.OfferedCoins();
    EXPECT_GE(offered, 2000) << "the configured range 2000:4000, a first play";
    ASSERT_TRUE(rig.app->Click("ButtonReward"));
    ASSERT_TRUE(rig.VideoPlaying());
    EXPECT_NE(rig.View()->countdown->text.find(std::to_string(rig.View()->secondsLeft())),
              std::string::npos)
        << rig.View()->countdown->text;
    EXPECT_TRUE(rig.gc->isLockedRewardBtn);
    EXPECT_EQ(DataManager::Instance->coin, rig.coinsAfterRace) << "nothing before the end";
    // The result's buttons under the video take neither taps nor the Escape key.
    EXPECT_FALSE(rig.app->Click("ButtonTitle"));
    rig.app->world.input().QueueKeyDown(engine::Key::Escape);
    rig.app->RunFrames(2);
    EXPECT_FALSE(rig.gc->isChangeScene);
    ASSERT_TRUE(rig.app->PumpUntil([&] { return rig.View()->earned(); }, 10));
    ASSERT_TRUE(rig.CloseTheAdvert());

    EXPECT_EQ(DataManager::Instance->coin, rig.coinsAfterRace + offered);
    EXPECT_EQ(rig.gc->textCoinPlusEarned->text, "+" + FormatGrouped(offered));
    EXPECT_FALSE(rig.Visible("ButtonReward")) << "the bonus is taken";
    EXPECT_FALSE(rig.gc->isLockedRewardBtn);
    EXPECT_FALSE(rig.gc->isHitInsteAds) << "no interstitial follows a rewarded video";
    EXPECT_EQ(rig.Rewards(), 1);

    // Not twice: the button is gone, and nothing later pays again.
    EXPECT_FALSE(rig.app->Click("ButtonReward"));
    rig.app->PumpUntil([] { return false; }, 0.5);
    EXPECT_EQ(DataManager::Instance->coin, rig.coinsAfterRace + offered);
    EXPECT_EQ(rig.Rewards(), 1);
    EXPECT_TRUE(rig.Visible("ButtonRetry"));
    const int expected = rig.coinsAfterRace + offered;
    EXPECT_EQ(rig.CoinsOnDisk(), expected) << "saved at once";
}

TEST(RaceVideoBonus, ClosedEarlyPaysNothingAndTheOfferStays) {
    RaceRewardRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.RaceToTheResult());
    const int offered = rig.OfferedCoins();
    ASSERT_TRUE(rig.app->Click("ButtonReward"));
    ASSERT_TRUE(rig.VideoPlaying());
    ASSERT_TRUE(rig.CloseTheAdvert()) << "the close button comes after a second";
    rig.app->RunFrames(5);
    EXPECT_EQ(DataManager::Instance->coin, rig.coinsAfterRace);
    EXPECT_EQ(rig.gc->textCoinPlusEarned->text, "");
    EXPECT_EQ(rig.Rewards(), 0);
    EXPECT_TRUE(rig.Visible("ButtonReward")) << "the offer is still open";
    EXPECT_FALSE(rig.gc->isLockedRewardBtn);

    // The next network's video, watched, pays the same offer once.
    ASSERT_TRUE(rig.AdsReady());
    ASSERT_TRUE(rig.app->Click("ButtonReward"));
    ASSERT_TRUE(rig.VideoPlaying());
    ASSERT_TRUE(rig.app->PumpUntil([&] { return rig.View()->earned(); }, 10));
    ASSERT_TRUE(rig.CloseTheAdvert());
    EXPECT_EQ(DataManager::Instance->coin, rig.coinsAfterRace + offered);
    EXPECT_EQ(rig.Rewards(), 1);
    EXPECT_FALSE(rig.Visible("ButtonReward"));
}

TEST(RaceVideoBonus, NoFillAnywhereSaysNoVideoIsReadyAndPaysNothing) {
    RigOptions o;
    for (int net : {6, 7, 9}) o.ads.networks[net].fillPercent = 0;
    RaceRewardRig rig(o);
    ASSERT_NO_FATAL_FAILURE(rig.RaceToTheResult());
    ASSERT_TRUE(rig.app->PumpUntil(
        [&] { return rig.svc.service().stats().Of(9, "rewarded").noFills >= 1; }, 10));
    CommonMessageDialog* dialog = AppManager::Instance->commonMsgDlg;
    auto messageUp = [&] { return dialog->canvGpBG->gameObject().activeInHierarchy(); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(rig.app->Click("ButtonReward"));
        EXPECT_TRUE(rig.gc->isLockedRewardBtn);
        rig.app->Click("ButtonReward");  // ignored while the first tap is answered
        rig.app->RunSeconds(0.6);
        EXPECT_EQ(rig.View(), nullptr);
        ASSERT_TRUE(messageUp());
        EXPECT_EQ(dialog->textMsg->text,
                  "Videos are out of stock. Please wait for a while and try again.");
        EXPECT_FALSE(rig.gc->isLockedRewardBtn) << "the button can be tried again";
        dialog->OnClickButton1();
        ASSERT_TRUE(rig.app->RunUntil([&] { return !messageUp(); }, 2));
        rig.app->RunSeconds(0.6);
        EXPECT_FALSE(messageUp()) << "the ignored tap brought no second message";
    }
    EXPECT_EQ(DataManager::Instance->coin, rig.coinsAfterRace);
    EXPECT_TRUE(rig.Visible("ButtonReward"));
    EXPECT_EQ(rig.Rewards(), 0);
}

// Past the tutorial an interstitial is due when leaving the result; a rewarded video takes its
// place, and without one the interstitial comes between the result and the level select.
TEST(RaceVideoBonus, AfterTheBonusNoInterstitialFollowsTheResult) {
    for (bool takeTheBonus : {true, false}) {
        SCOPED_TRACE(takeTheBonus ? "bonus taken" : "bonus left");
        RigOptions o;
        o.tutorialDone = true;
        RaceRewardRig rig(o);
        ASSERT_NO_FATAL_FAILURE(rig.RaceToTheResult());
        EXPECT_TRUE(rig.gc->isHitInsteAds) << "the first interstitial of the run is due";
        if (takeTheBonus) {
            const int offered = rig.OfferedCoins();
            ASSERT_TRUE(rig.app->Click("ButtonReward"));
            ASSERT_TRUE(rig.VideoPlaying());
            ASSERT_TRUE(rig.app->PumpUntil([&] { return rig.View()->earned(); }, 10));
            ASSERT_TRUE(rig.CloseTheAdvert());
            EXPECT_EQ(DataManager::Instance->coin, rig.coinsAfterRace + offered);
        }
        ASSERT_TRUE(rig.app->PumpUntil(
            [] { return AdsManager::Instance->adsThirdNet->isLoadedThirdInste; }, 10));
        ASSERT_TRUE(rig.app->Click("ButtonRetry"));
        const bool interstitial =
            rig.app->PumpUntil([&] { return rig.View() && !rig.View()->rewarded; }, 3);
        EXPECT_EQ(interstitial, !takeTheBonus);
        if (interstitial) {
            ASSERT_TRUE(rig.CloseTheAdvert());
        }
        ASSERT_TRUE(rig.app->PumpUntil(
            [&] { return !AppManager::Instance->IsFading() && rig.Visible("ButtonLevel0"); }, 10))
            << "back at the level select";
        EXPECT_EQ(rig.View(), nullptr);
    }
}

}  // namespace
