/*
 * Connects an advert slot to the service client on one side and to the full-screen view on the
 * other. Request fills the slot, ShowFullScreen puts its advert on screen and clears the slot's
 * view pointer when the view ends, and the caller's own handlers run after that bookkeeping.
 * Consent and the player's advert setting are read from the shared managers at each call.
 */
#include "game/ads/AdNetworkAdapter.h"

#include "engine/World.h"
#include "game/ads/AdViews.h"
#include "game/ads/AdsManager.h"
#include "game/ads/UmpManager.h"
#include "game/profile/DataManager.h"

void AdNetworkAdapter::Request(Slot& slot, int network, const std::string& kind,
                               const std::string& unit, std::function<void(bool)> loaded) {
    slot.loading = true;
    // The answer may arrive after this object is gone. The weak token lets the callback notice
    // that before it touches this adapter or the slot inside it.
    std::weak_ptr<const void> life = gameObject().lifeToken();
    AdRequest rq{adServiceBase, network, kind, unit};
    rq.personalised = PersonalizedAllowed();
    Slot* s = &slot;
    LoadAdvert(
        world(), rq,
        [this, life, s, kind, network, loaded](std::shared_ptr<AdCreative> ad,
                                               const std::string& why) {
            if (life.expired()) return;
            s->loading = false;
            if (!ad) {
                Log("network " + std::to_string(network) + " " + kind + " failed to load: " + why);
                if (loaded) loaded(false);
                return;
            }
            s->ad = std::move(ad);
            s->opened = false;
            if (loaded) loaded(true);
        });
}

// The slot must already hold an advert, because its id is read here without a check.
void AdNetworkAdapter::ShowFullScreen(Slot& slot, bool rewarded, ShowEvents ev) {
    FullScreenAdView* v = FullScreenAdView::Show(world(), &gameObject(), slot.ad, rewarded);
    slot.view = v;
    Slot* s = &slot;
    // The address and id are copied, so the reports name the advert that was shown even if the
    // slot is emptied or refilled meanwhile.
    const std::string base = adServiceBase;
    const std::string adId = slot.ad->adId;
    v->onOpened = [this, base, adId, opened = ev.opened] {
        ReportImpression(world(), base, adId);
        if (opened) opened();
    };
    v->onEarned = [this, base, adId, earned = ev.earned] {
        ReportReward(world(), base, adId);
        if (earned) earned();
    };
    v->onFailed = [s, failed = ev.failed] {
        // Cleared before the caller's handler runs, so that handler already sees a slot with no
        // view.
        s->view = nullptr;
        if (failed) failed();
    };
    v->onClosed = [s, closed = ev.closed] {
        s->view = nullptr;
        if (closed) closed();
    };
}

namespace {
UmpManager* Consent() {
    return AdsManager::Instance ? AdsManager::Instance->Consent() : nullptr;
}
}  // namespace

bool AdNetworkAdapter::InConsentRegion() const {
    UmpManager* ump = Consent();
    return ump && ump->IsGDPR();
}

bool AdNetworkAdapter::PersonalizedAllowed() const {
    // Past this line the consent manager is known to exist, since InConsentRegion is true only
    // when it does.
    if (!InConsentRegion()) return true;
    return Consent()->CanShowPersonalizedAds();
}

bool AdNetworkAdapter::AdsOn() const {
    return DataManager::Instance && DataManager::Instance->IsAdsOn();
}

void AdNetworkAdapter::OnDestroy() {
    callbackInsteEnd = nullptr;
    callbackRewardEnd = nullptr;
}
