/*
 * Runs the load, show and release cycle for each advert kind of one network. Nothing loads or
 * shows until the delayed start-up has set the initialised flag. Banners stay loaded and are shown
 * and hidden until they expire, whereas interstitials and rewarded adverts are used once and then
 * dropped from their slots. The end hooks are taken out as they are called, and the app-open
 * advert is left to AppOpenAdManager.
 */
#include "game/ads/AdsFirstNet.h"

#include "engine/Device.h"
#include "engine/World.h"
#include "game/ads/AdViews.h"
#include "game/ads/AdsManager.h"
#include "game/ads/AppOpenAdManager.h"
#include "game/app/GameSettings.h"
#include "game/server/WebConfig.h"

namespace {
WebConfig* Config() {
    return AdsManager::Instance ? AdsManager::Instance->Config() : nullptr;
}
}  // namespace

void AdsFirstNet::Configure(const GameSettings& s) {
    adServiceBase = s.adServiceBase;
    unitBanner = s.adUnitFirstBanner;
    unitInste = s.adUnitFirstInste;
    unitReward = s.adUnitFirstReward;
    unitOpen = s.adUnitFirstOpen;
    AppOpenAdManager::Instance().Configure(s.adServiceBase, s.adUnitFirstOpen);
}

void AdsFirstNet::InitializeFirstNetAds() {
    // The request flag covers the gap between asking and the delayed answer, so a second call in
    // that time does not start the network twice.
    if (inisializedFirstNet || initRequested_) return;
    initRequested_ = true;
    // The network's start-up answers on a later frame, on the main thread.
    world()
        .tweens()
        .DelayedCall(
            0.0f,
            [this] {
                inisializedFirstNet = true;
                for (const std::string& id : testDeviceIds) Log("test device: " + id);
                // The advert setting is read again here because it may have changed since the
                // start-up was requested.
                if (AdsOn()) LoadFirstNetBanner();
            },
            true)
        .SetOwner(gameObject().lifeToken());
}

void AdsFirstNet::LoadFirstNetBanner() {
    if (!inisializedFirstNet || isLoadedFirstNetBanner || bannerRequested_) return;
    bannerRequested_ = true;
    Request(banner_, kNetworkId, "banner", unitBanner, [this](bool ok) {
        bannerRequested_ = false;
        if (!ok) {
            DestroyBanner();
            isLoadedFirstNetBanner = false;
            return;
        }
        // The old banner is removed only when the answer has arrived, and the new one starts out
        // hidden.
        DestroyBanner();
        bannerView_ = BannerView::Create(world(), &gameObject(), banner_.ad->picture);
        isLoadedFirstNetBanner = true;
        const int reload = Config() ? Config()->BannerReloadSec : 180;
        // The lifetime is in seconds and the clock in ticks. Without a config the banner expires
        // 180 * kTicksPerSecond ticks after it was loaded.
        dtExpireTimeBanner = world().clock().LocalNowTicks() + reload * engine::kTicksPerSecond;
    });
}

bool AdsFirstNet::ShowFirstNetBanner() {
    if (!inisializedFirstNet || !isLoadedFirstNetBanner || !bannerView_) return false;
    bannerView_->SetVisible(true);
    // Each successful show reports an impression, even for a banner that was only hidden in
    // between.
    ReportImpression(world(), adServiceBase, banner_.ad->adId);
    return true;
}

void AdsFirstNet::HideFirstNetAds() {
    if (!inisializedFirstNet || !bannerView_) return;
    bannerView_->SetVisible(false);
    // Expiry is checked while hiding, so a banner is not taken away in the middle of being shown.
    // Afterwards ShowFirstNetBanner returns false until LoadFirstNetBanner has fetched another.
    if (isLoadedFirstNetBanner && dtExpireTimeBanner != 0 &&
        world().clock().LocalNowTicks() >= dtExpireTimeBanner) {
        DestroyBanner();
        isLoadedFirstNetBanner = false;
    }
}

void AdsFirstNet::DestroyBanner() {
    if (bannerView_) bannerView_->Dispose();
    bannerView_ = nullptr;
}

void AdsFirstNet::LoadFirstNetInste() {
    if (!inisializedFirstNet) return;
    // An advert that has been opened is used up, so it is dropped to make room for a new request.
    // One that is held unopened, or still loading, is kept.
    if (isFirstNetInsteOpened) {
        inste_.ad.reset();
        isFirstNetInsteOpened = false;
    }
    if (inste_.ad || inste_.loading) return;
    Request(inste_, kNetworkId, "interstitial", unitInste, [this](bool ok) {
        if (ok) isFirstNetInsteOpened = false;
    });
}

// True means that a view was created, not that the advert has opened: a video can still fail
// afterwards. The end hook runs for both outcomes, so whoever waits for it can continue.
bool AdsFirstNet::ShowFirstNetInste() {
    if (!inisializedFirstNet || !inste_.ad || isFirstNetInsteOpened || inste_.view) return false;
    ShowFullScreen(inste_, false,
                   {[this] { isFirstNetInsteOpened = true; }, nullptr,
                    [this] {
                        inste_.ad.reset();
                        CallInsteEndOnce();
                    },
                    [this] {
                        inste_.ad.reset();
                        CallInsteEndOnce();
                    }});
    return true;
}

void AdsFirstNet::CallInsteEndOnce() {
    // The hook is taken out before it is called, so it runs once, and a new hook set from inside
    // it is not wiped afterwards.
    auto cb = std::move(callbackInsteEnd);
    callbackInsteEnd = nullptr;
    if (cb) cb();
}

void AdsFirstNet::LoadFirstNetReward() {
    if (!inisializedFirstNet) return;
    if (isFirstNetRewardOpened) {
        reward_.ad.reset();
        isFirstNetRewardOpened = false;
    }
    if (reward_.ad || reward_.loading) return;
    Request(reward_, kNetworkId, "rewarded", unitReward, [this](bool ok) {
        if (ok) isFirstNetRewardOpened = false;
    });
}

bool AdsFirstNet::ShowFirstNetReward() {
    if (!inisializedFirstNet || !IsFirstNetRewardAdsReady()) return false;
    // Cleared for each show, so that a reward earned earlier does not count for this one. The
    // earned event sets it, and closing passes it on; closing early therefore reports false.
    isSuccessFirstNetReward = false;
    ShowFullScreen(
        reward_, true,
        {[this] { isFirstNetRewardOpened = true; }, [this] { isSuccessFirstNetReward = true; },
         [this] {
             reward_.ad.reset();
             CallRewardEndOnce(false);
         },
         [this] {
             reward_.ad.reset();
             CallRewardEndOnce(isSuccessFirstNetReward);
         }});
    return true;
}

bool AdsFirstNet::IsFirstNetRewardAdsReady() const {
    return reward_.ad && !isFirstNetRewardOpened && !reward_.view;
}

void AdsFirstNet::CallRewardEndOnce(bool earned) {
    auto cb = std::move(callbackRewardEnd);
    callbackRewardEnd = nullptr;
    if (cb) cb(earned);
}

void AdsFirstNet::LoadFirstNetOpenAd() {
    if (!inisializedFirstNet) {
        Log("LoadFirstNetOpenAd: the network is not initialised");
        return;
    }
    AppOpenAdManager::Instance().LoadAd(world(), &gameObject());
}

void AdsFirstNet::OnApplicationPause(bool paused) {
    if (!inisializedFirstNet) return;
    if (paused) {
        sleepingTime = world().clock().UtcNowTicks();
        return;
    }
    // Zero means that no pause has been recorded yet, so there is no absence to measure.
    if (sleepingTime == 0) return;
    // Whole minutes, rounded down: 299 seconds away gives 4, which is below a threshold of 5.
    // Without a config the threshold is 0, so even a short absence qualifies.
    const std::int64_t minutes =
        (world().clock().UtcNowTicks() - sleepingTime) / (60 * engine::kTicksPerSecond);
    const int judge = Config() ? Config()->GetLaunchAdSleepJudgeMin() : 0;
    Log("minutes away: " + std::to_string(minutes));
    if (minutes >= judge) AppOpenAdManager::Instance().ShowAdIfAvailable(world(), &gameObject());
}

void AdsFirstNet::OnDestroy() {
    AdNetworkAdapter::OnDestroy();
    // The app-open manager is reached through a shared instance and was handed this object's
    // address, so it is told to let go of it here.
    AppOpenAdManager::Instance().Forget(&gameObject());
}
