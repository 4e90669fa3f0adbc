/*
 * Keeps at most one app-open advert, in a single shared instance. LoadAd fetches one when none is
 * fresh and the settings allow it; ShowAdIfAvailable shows it, and the view's callbacks update the
 * shared state. Forget raises generation_, so load answers and view events from before it are
 * ignored.
 */
#include "game/ads/AppOpenAdManager.h"

#include "engine/Device.h"
#include "engine/World.h"
#include "game/ads/AdViews.h"
#include "game/ads/AdsManager.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"

namespace {
constexpr std::int64_t kTicksPerMinute = 60 * engine::kTicksPerSecond;
constexpr std::int64_t kFreshFor = 4 * 60 * kTicksPerMinute;

WebConfig* Config() {
    // Null without an advert manager, which LoadingAllowed treats as not allowed.
    return AdsManager::Instance ? AdsManager::Instance->Config() : nullptr;
}
}  // namespace

AppOpenAdManager& AppOpenAdManager::Instance() {
    static AppOpenAdManager instance;
    return instance;
}

void AppOpenAdManager::Configure(const std::string& base, const std::string& unit) {
    base_ = base;
    unit_ = unit;
}

bool AppOpenAdManager::IsAdAvailable(engine::World& w) const {
    return appOpenAd && w.clock().UtcNowTicks() - loadTime < kFreshFor;
}

bool AppOpenAdManager::LoadingAllowed(engine::World& w) const {
    WebConfig* c = Config();
    if (!DataManager::Instance || !DataManager::Instance->IsAdsOn() || !c) return false;
    const int interval = c->GetLaunchAdIntervalMin();
    // A zero in either setting turns loading off.
    if (interval == 0 || c->GetLaunchAdSleepJudgeMin() == 0) return false;
    // Tested apart, because subtracting the smallest 64-bit value from the current time would
    // overflow.
    if (lastShownTime == kEarliest) return true;
    // Division drops part minutes: with an interval of 30, a gap of 29 min 59 s counts as 29 and
    // is refused.
    return (w.clock().UtcNowTicks() - lastShownTime) / kTicksPerMinute >= interval;
}

void AppOpenAdManager::LoadAd(engine::World& w, engine::GameObject* parent) {
    if (isLoadingAd || IsAdAvailable(w)) return;
    // An advert still held here is stale, so it is dropped even if no new load may start.
    appOpenAd.reset();
    if (!LoadingAllowed(w)) {
        isShowingAd = false;
        return;
    }
    parent_ = parent;
    isLoadingAd = true;
    const int gen = generation_;
    engine::World* world = &w;
    LoadAdvert(w, AdRequest{base_, 6, "appopen", unit_},
               [this, gen, world](std::shared_ptr<AdCreative> ad, const std::string& why) {
                   // Leaves before touching isLoadingAd, which may by now belong to a newer load.
                   if (gen != generation_) return;
                   isLoadingAd = false;
                   if (!ad) {
                       world->log().Log("app-open advert failed to load: " + why);
                       return;
                   }
                   appOpenAd = std::move(ad);
                   loadTime = world->clock().UtcNowTicks();
               });
}

void AppOpenAdManager::ShowAdIfAvailable(engine::World& w, engine::GameObject* parent) {
    if (!IsAdAvailable(w) || isShowingAd) {
        w.log().Log("the app-open advert is not ready");
        return;
    }
    parent_ = parent;
    const int gen = generation_;
    engine::World* world = &w;
    FullScreenAdView* v = FullScreenAdView::Show(w, parent, appOpenAd, false);
    const std::string adId = appOpenAd->adId;
    v->onOpened = [this, gen, world, adId] {
        if (gen != generation_) return;
        isShowingAd = true;
        // The interval runs from the opening, not from the load.
        lastShownTime = world->clock().UtcNowTicks();
        ReportImpression(*world, base_, adId);
    };
    v->onClosed = [this, gen] {
        if (gen != generation_) return;
        appOpenAd.reset();
        isShowingAd = false;
    };
    v->onFailed = [this, gen, world] {
        if (gen != generation_) return;
        // Dropped first, since LoadAd does nothing while a fresh advert is held.
        appOpenAd.reset();
        LoadAd(*world, parent_);
    };
}

void AppOpenAdManager::Forget(engine::GameObject* parent) {
    // Another object's departure is ignored; with no parent recorded, the reset goes ahead.
    if (parent_ && parent_ != parent) return;
    ++generation_;
    appOpenAd.reset();
    isShowingAd = false;
    isLoadingAd = false;
    loadTime = 0;
    lastShownTime = kEarliest;
    parent_ = nullptr;
}
