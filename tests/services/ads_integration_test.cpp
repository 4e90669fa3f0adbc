// The advert manager and its three network adapters against our advert service on 127.0.0.1:
// the rotation in the configured order, a network without fill falling through, the
// interstitial interval, adverts off by setting and by missing consent, and rewarded videos that
// pay only when watched to the end, once.
#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "engine/http/CurlHttpClient.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/FfmpegVideo.h"
#include "game/ads/AdViews.h"
#include "game/ads/AdsFirstNet.h"
#include "game/ads/AdsManager.h"
#include "game/ads/AdsSecondNet.h"
#include "game/ads/AdsThirdNet.h"
#include "game/ads/ConsentForm.h"
#include "game/ads/TcfConsent.h"
#include "game/ads/UmpManager.h"
#include "game/app/GameSettings.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"
#include "support/AdServiceThread.h"
#include "support/TestApp.h"

namespace {

using testing_support::AdServiceThread;
using testing_support::TestApp;

// Joins a live advert service, a test app, and the curl and FFmpeg back ends, so a test can drive
// AdsManager and check both the app's state and the service's counters. The web settings are
// filled in by hand and marked as loaded, so a test sets a rotation or an interval by writing to
// config directly. svc is declared before app, so it is running before its address is put into the
// settings, and it outlives the app at teardown.
struct AdsRig {
    explicit AdsRig(adservice::AdServiceSettings s = AdServiceThread::Defaults(),
                    bool consentRegion = false)
        : svc(s) {
        app.world.SetHttp(engine::MakeCurlHttpClient());
        app.http = nullptr;
        app.world.SetVideo(engine::MakeFfmpegVideoBackend());
        GameSettings gs;
        gs.adServiceBase = svc.base();
        gs.consentRegion = consentRegion;
        profile = app.world.CreateObject("DataManager")->AddComponent<DataManager>();
        engine::GameObject* services = app.world.CreateObject("Services");
        config = services->AddComponent<WebConfig>();
        config->Configure(gs);
        config->WebConfData = std::make_unique<WebConfigData>();
        // AtMostOneInterstitialPerInterval counts on these 60 seconds: its clock steps of 59 s and
        // 1.01 s are chosen to land just before and just after the limit.
        config->WebConfData->intervalSecInste = {60};
        config->WebConfData->launchAdSleepJudgeMin = 5;
        config->WebConfData->launchAdIntervalMin = 30;
        config->Loaded = true;
        ump = services->AddComponent<UmpManager>();
        ump->Configure(gs);
        ads = AdsManager::Create(app.world.CreateObject("AdsManager"), gs);
        ads->webConfig = config;
        ads->consent = ump;
        app.RunFrames(3);
    }
    // Starts the networks and waits until each has started.
    void StartNetworks() {
        ads->InitializeAdSDKs();
        // Each adapter raises its own flag, so the wait ends when the slowest is up, after five
        // seconds at most. In a consent region the form has to be accepted before this is called,
        // or the start is held back and the wait runs out.
        ASSERT_TRUE(app.PumpUntil(
            [&] {
                return ads->adsFirstNet->inisializedFirstNet && ads->adsSecondNet->isInitComplete &&
                       ads->adsThirdNet->isInitComplete;
            },
            5));
    }
    bool AllInstesLoaded() {
        // The adapters report readiness in different ways. First, second and third stand for
        // networks 6, 7 and 9, as the switch in the rewarded video test shows.
        return ads->adsFirstNet->HasInste() && ads->adsSecondNet->IsSecondNetInterstitialReady() &&
               ads->adsThirdNet->isLoadedThirdInste;
    }
    // Looked up again at every call, and null while no full-screen advert is open. Close relies on
    // that null to tell that the view has gone.
    FullScreenAdView* View() { return app.world.FindObjectOfType<FullScreenAdView>(); }
    // Waits for the full-screen advert to be on screen and returns the network it came from.
    int OpenedNetwork() {
        // The view alone does not tell which network it came from, so this also waits for the
        // service to count a new impression and then looks for the counter that grew. If 9 opened
        // first, seen_ is 1 and counted_[9]["interstitial"] is 1; when 6 opens next the total is
        // 2, 9 still stands at 1, and 6 is returned. Call it once per advert shown: a second call
        // waits for another impression and gives 0 after ten seconds.
        if (!app.PumpUntil([&] { return View() && impressionsSeen() > seen_; }, 10)) return 0;
        for (int net : {6, 7, 9})
            for (const char* kind : {"interstitial", "rewarded"})
                if (svc.service().stats().Of(net, kind).impressions > counted_[net][kind]) {
                    counted_[net][kind] = svc.service().stats().Of(net, kind).impressions;
                    seen_ = impressionsSeen();
                    return net;
                }
        return 0;
    }
    // Banner impressions are left out of the sum, so a banner coming on screen cannot pass for a
    // full-screen advert in OpenedNetwork.
    int impressionsSeen() {
        int n = 0;
        for (int net : {6, 7, 9})
            for (const char* kind : {"interstitial", "rewarded"})
                n += svc.service().stats().Of(net, kind).impressions;
        return n;
    }
    bool Close() {
        // OnClickClose is called directly, not through a tap, so the wait for the button to be
        // active is what keeps the test from closing earlier than a player could. The two frames
        // afterwards give the view time to go away.
        if (!app.PumpUntil(
                [&] { return View() && View()->closeButton->gameObject().activeInHierarchy(); },
                10))
            return false;
        View()->OnClickClose();
        app.RunFrames(2);
        return View() == nullptr;
    }
    // Gives 0 for a key not yet written, which is also where the rotation counters start.
    int Counter(const char* key) { return app.world.securePrefs().GetInt(key, 0); }

    AdServiceThread svc;
    TestApp app;
    DataManager* profile = nullptr;
    WebConfig* config = nullptr;
    UmpManager* ump = nullptr;
    AdsManager* ads = nullptr;

  private:
    // What OpenedNetwork has already accounted for: the impression total, and the count by network
    // and kind. A pair not met before reads as 0 in the map.
    int seen_ = 0;
    std::map<int, std::map<std::string, int>> counted_;
};

TEST(AdsOrchestration, InterstitialsRotateInTheConfiguredOrder) {
    AdsRig rig;
    // With three networks the fourth show wraps round to the first, hence 9, 6, 7, 9. The counter
    // is kept in the secure preferences and rises by one per show here, because every network has
    // an advert loaded.
    rig.config->AdInsteNetworkIDs = {9, 6, 7};
    rig.StartNetworks();
    std::vector<int> order;
    for (int i = 0; i < 4; ++i) {
        rig.ads->LoadInste();
        ASSERT_TRUE(rig.app.PumpUntil([&] { return rig.AllInstesLoaded(); }, 10)) << i;
        // Counted only after Close, so the check covers both a callback that is missing and one
        // that comes twice.
        int ends = 0;
        ASSERT_TRUE(rig.ads->ShowInste([&] { ++ends; }));
        order.push_back(rig.OpenedNetwork());
        ASSERT_TRUE(rig.Close());
        EXPECT_EQ(ends, 1) << "the scene change hears the close once";
    }
    EXPECT_EQ(order, (std::vector<int>{9, 6, 7, 9}));
    EXPECT_EQ(rig.Counter(AdsManager::KeyInsteCount), 4);
}

TEST(AdsOrchestration, ANetworkWithoutFillFallsThroughToTheNext) {
    adservice::AdServiceSettings s = AdServiceThread::Defaults();
    s.networks[6].fillPercent = 0;
    AdsRig rig(s);
    rig.StartNetworks();
    rig.ads->LoadInste();
    // Waits for all three answers: if ShowInste ran while 6 was still loading, the test could not
    // tell an empty network from a slow one.
    ASSERT_TRUE(rig.app.PumpUntil(
        [&] {
            return rig.svc.service().stats().Of(6, "interstitial").noFills == 1 &&
                   rig.ads->adsSecondNet->IsSecondNetInterstitialReady() &&
                   rig.ads->adsThirdNet->isLoadedThirdInste;
        },
        10));
    EXPECT_TRUE(rig.ads->ShowInste(nullptr));
    EXPECT_EQ(rig.OpenedNetwork(), 7);
    // One step for passing over 6 and one for showing 7 make 2, and position 2 in the order 6, 7,
    // 9 is 9.
    EXPECT_EQ(rig.Counter(AdsManager::KeyInsteCount), 2) << "the next request starts with 9";
}

TEST(AdsOrchestration, AFailingNetworkAndAnEmptyOrderShowNothing) {
    adservice::AdServiceSettings s = AdServiceThread::Defaults();
    for (int net : {6, 7, 9}) s.networks[net].failurePercent = 100;
    AdsRig rig(s);
    rig.StartNetworks();
    rig.ads->LoadInste();
    ASSERT_TRUE(rig.app.PumpUntil(
        [&] { return rig.svc.service().stats().Of(9, "interstitial").failures == 1; }, 10));
    // The service counts the failure on its own side, so a few more frames let the app take in the
    // reply before the show is tried.
    rig.app.RunFrames(5);
    EXPECT_FALSE(rig.ads->ShowInste(nullptr));
    EXPECT_EQ(rig.Counter(AdsManager::KeyInsteCount), 4) << "three tries, then + 1";
    // With an empty order there is nothing to try, so the counter moves by the closing step alone,
    // from 0 to 1.
    rig.config->AdBannerNetworkIDs = {};
    EXPECT_FALSE(rig.ads->ShowBanner());
    EXPECT_EQ(rig.Counter(AdsManager::KeyBannerCount), 1);
}

TEST(AdsOrchestration, BannersRotateAndSkipANetworkWithoutBanners) {
    AdsRig rig;
    // Network 9 serves no banners, so the rotation passes over it (counter 1) and shows the one
    // from 6 (counter 2).
    rig.config->AdBannerNetworkIDs = {9, 6};
    rig.StartNetworks();
    ASSERT_TRUE(
        rig.app.PumpUntil([&] { return rig.ads->adsFirstNet->isLoadedFirstNetBanner; }, 10));
    EXPECT_TRUE(rig.ads->ShowBanner());
    EXPECT_TRUE(rig.ads->adsFirstNet->bannerView()->visible());
    EXPECT_EQ(rig.Counter(AdsManager::KeyBannerCount), 2);
    rig.ads->HideBanner();
    EXPECT_FALSE(rig.ads->adsFirstNet->bannerView()->visible());
}

TEST(AdsOrchestration, AStaleBannerIsDroppedAtTheNextShow) {
    AdsRig rig;
    rig.config->AdBannerNetworkIDs = {6};
    rig.config->BannerReloadSec = 180;
    rig.StartNetworks();
    ASSERT_TRUE(
        rig.app.PumpUntil([&] { return rig.ads->adsFirstNet->isLoadedFirstNetBanner; }, 10));
    // The age runs from the load, not from the last show: at 120 s the banner is still good, and
    // at 240 s it is past 180 s although it was shown in between. The refused show clears the
    // loaded flag but fetches nothing in time for that call, so LoadBanner follows.
    rig.app.clock->Advance(120);
    EXPECT_TRUE(rig.ads->ShowBanner());
    rig.app.clock->Advance(120);
    EXPECT_FALSE(rig.ads->ShowBanner()) << "stale after 180 s";
    EXPECT_FALSE(rig.ads->adsFirstNet->isLoadedFirstNetBanner);
    rig.ads->LoadBanner();
    ASSERT_TRUE(
        rig.app.PumpUntil([&] { return rig.ads->adsFirstNet->isLoadedFirstNetBanner; }, 10));
    EXPECT_TRUE(rig.ads->ShowBanner());
}

TEST(AdsOrchestration, AtMostOneInterstitialPerInterval) {
    AdsRig rig;
    rig.StartNetworks();
    rig.app.clock->Advance(1.0);
    EXPECT_TRUE(rig.ads->IsHitInterstitialDisplay()) << "open 1 s after the start";
    rig.ads->LoadInste();
    ASSERT_TRUE(rig.app.PumpUntil([&] { return rig.AllInstesLoaded(); }, 10));
    // Showing an advert is what starts the interval. At 59 s it is still closed, and at 59 + 1.01
    // = 60.01 s it is open again.
    ASSERT_TRUE(rig.ads->ShowInste(nullptr));
    EXPECT_FALSE(rig.ads->IsHitInterstitialDisplay());
    rig.app.clock->Advance(59);
    EXPECT_FALSE(rig.ads->IsHitInterstitialDisplay());
    rig.app.clock->Advance(1.01);
    EXPECT_TRUE(rig.ads->IsHitInterstitialDisplay());
    rig.config->WebConfData->intervalSecInste = {0};
    EXPECT_FALSE(rig.ads->IsHitInterstitialDisplay()) << "interval 0: never due";
}

TEST(AdsOrchestration, AdvertsSwitchedOffInTheSettingsShowNothing) {
    AdsRig rig;
    rig.StartNetworks();
    rig.ads->LoadInste();
    rig.ads->LoadReward();
    ASSERT_TRUE(rig.app.PumpUntil(
        [&] { return rig.AllInstesLoaded() && rig.ads->IsRewardAdsReady(); }, 10));
    // Switched off only after everything has loaded, so the refusals below come from the settings
    // and not from a lack of adverts.
    rig.profile->adsFree = 1;
    rig.profile->adsRewardFree = 1;
    int insteEnds = 0;
    // The two kinds refuse differently: ShowInste returns false and leaves its callback alone, so
    // the caller must go on by itself, while ShowReward returns false and also calls back with
    // false.
    EXPECT_FALSE(rig.ads->ShowInste([&] { ++insteEnds; }));
    EXPECT_FALSE(rig.ads->ShowBanner());
    EXPECT_FALSE(rig.ads->IsHitInterstitialDisplay());
    EXPECT_FALSE(rig.ads->IsRewardAdsReady());
    std::vector<bool> rewards;
    EXPECT_FALSE(rig.ads->ShowReward([&](bool r) { rewards.push_back(r); }));
    EXPECT_EQ(rewards, std::vector<bool>{false}) << "told at once";
    rig.app.RunFrames(10);
    EXPECT_EQ(insteEnds, 0) << "the caller does not wait for a callback that never comes";
    EXPECT_EQ(rig.View(), nullptr);
}

TEST(AdsOrchestration, WithoutConsentTheNetworksNeverStart) {
    AdsRig rig(AdServiceThread::Defaults(), /*consentRegion=*/true);
    ASSERT_TRUE(rig.app.PumpUntil([&] { return rig.ump->IsConsentFormLoaded; }, 5));
    ASSERT_TRUE(rig.ump->form()->isOpen()) << "a first launch asks";
    rig.ump->form()->OnClickReject();
    rig.app.RunFrames(2);
    rig.ads->InitializeAdSDKs();
    rig.app.RunFrames(5);
    EXPECT_FALSE(rig.ads->IsConsent);
    EXPECT_FALSE(rig.ads->adsFirstNet->inisializedFirstNet);
    rig.ads->LoadInste();
    rig.ads->LoadReward();
    std::vector<bool> rewards;
    EXPECT_FALSE(rig.ads->ShowReward([&](bool r) { rewards.push_back(r); }));
    EXPECT_EQ(rewards, std::vector<bool>{false});
    // The condition is never true, so this simply runs the app for the full 0.3 s, giving a stray
    // request time to reach the service before the counters are checked for 0.
    rig.app.PumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(rig.svc.service().stats().Of(6, "interstitial").requests, 0);
    EXPECT_EQ(rig.svc.service().stats().Of(9, "rewarded").requests, 0);
}

TEST(AdsOrchestration, AcceptedConsentStartsTheNetworksPersonalised) {
    AdsRig rig(AdServiceThread::Defaults(), /*consentRegion=*/true);
    ASSERT_TRUE(rig.app.PumpUntil([&] { return rig.ump->IsConsentFormLoaded; }, 5));
    // The answer has to come before StartNetworks, since the adapters receive the consent as they
    // start. The third one holds it as the text "true", not as a bool.
    rig.ump->form()->OnClickAccept();
    rig.StartNetworks();
    EXPECT_TRUE(rig.ads->IsConsent);
    EXPECT_TRUE(rig.ads->adsSecondNet->userConsent);
    EXPECT_EQ(rig.ads->adsThirdNet->consentMetaData, "true");
}

// A rewarded advert from one network: its countdown runs with the video, and only watching it
// to the end pays, once.
struct RewardCase {
    int network;
    bool watchToTheEnd;
};

class RewardedVideo : public ::testing::TestWithParam<RewardCase> {};

TEST_P(RewardedVideo, PaysOnlyWhenWatchedToTheEndAndOnlyOnce) {
    const RewardCase c = GetParam();
    AdsRig rig;
    // A rotation of one network, so no other can step in and hide a fault in the one being tested.
    rig.config->AdRewardNetworkIDs = {c.network};
    rig.StartNetworks();
    rig.ads->LoadReward();
    ASSERT_TRUE(rig.app.PumpUntil(
        [&] {
            switch (c.network) {
                case 6:
                    return rig.ads->adsFirstNet->IsFirstNetRewardAdsReady();
                case 7:
                    return rig.ads->adsSecondNet->IsSecondNetRewardAdsReady();
                default:
                    return rig.ads->adsThirdNet->IsThirdRewardReady();
            }
        },
        10));
    EXPECT_TRUE(rig.ads->IsRewardAdsReady());
    std::vector<bool> results;
    ASSERT_TRUE(rig.ads->ShowReward([&](bool r) { results.push_back(r); }));
    ASSERT_EQ(rig.OpenedNetwork(), c.network);
    FullScreenAdView* v = rig.View();
    rig.app.RunFrames(1);
    // The test video lasts about two seconds, so one frame in, the whole seconds left must be 1 or
    // 2, and the label must show that same number.
    ASSERT_GE(v->secondsLeft(), 1);
    ASSERT_LE(v->secondsLeft(), 2);
    EXPECT_NE(v->countdown->text.find(std::to_string(v->secondsLeft())), std::string::npos)
        << v->countdown->text;
    if (c.watchToTheEnd) {
        ASSERT_TRUE(rig.app.PumpUntil([&] { return v->earned(); }, 10));
    } else {
        // 1.2 s is long enough for the close button to appear and still short of the video's end,
        // so the advert can be closed with nothing earned.
        rig.app.RunSeconds(1.2);  // the close button is there after a second
        EXPECT_FALSE(v->earned());
    }
    ASSERT_TRUE(rig.Close());
    rig.app.RunFrames(5);
    // Comparing the whole vector checks the value and the number of calls together: closing early
    // must report false once, not stay silent.
    EXPECT_EQ(results, std::vector<bool>{c.watchToTheEnd});
    // Waited for in both cases, so that a reward wrongly reported after an early close would be
    // seen as well.
    rig.app.PumpUntil([] { return false; }, 0.3);  // the reward report reaches the service
    EXPECT_EQ(rig.svc.service().stats().Of(c.network, "rewarded").rewards, c.watchToTheEnd ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Networks, RewardedVideo,
                         ::testing::Values(RewardCase{6, true}, RewardCase{6, false},
                                           RewardCase{7, true}, RewardCase{7, false},
                                           RewardCase{9, true}, RewardCase{9, false}),
                         [](const ::testing::TestParamInfo<RewardCase>& i) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores; these come out as network6Watched or
                             // network6ClosedEarly.
                             return "network" + std::to_string(i.param.network) +
                                    (i.param.watchToTheEnd ? "Watched" : "ClosedEarly");
                         });

TEST(AdsOrchestration, NoRewardedAdvertLoadedMeansNotReady) {
    adservice::AdServiceSettings s = AdServiceThread::Defaults();
    for (int net : {6, 7, 9}) s.networks[net].fillPercent = 0;
    AdsRig rig(s);
    rig.StartNetworks();
    rig.ads->LoadReward();
    ASSERT_TRUE(rig.app.PumpUntil(
        [&] { return rig.svc.service().stats().Of(9, "rewarded").noFills >= 1; }, 10));
    rig.app.RunFrames(5);
    EXPECT_FALSE(rig.ads->IsRewardAdsReady());
    // With nothing loaded, a null callback must be accepted too.
    EXPECT_FALSE(rig.ads->ShowReward(nullptr));
}

}  // namespace
