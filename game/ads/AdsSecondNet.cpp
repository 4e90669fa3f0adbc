/*
 * Runs one network's banner, interstitials and rewarded adverts. InitializeAds comes first: its
 * delayed step sets isInitComplete, and until then the request and show methods return early.
 * Loaded adverts wait in their slots. A show method returns false when it has nothing to show, and
 * closing a full-screen advert empties its slot before the end hook is called.
 */
#include "game/ads/AdsSecondNet.h"

#include "engine/World.h"
#include "game/ads/AdViews.h"
#include "game/app/GameSettings.h"

void AdsSecondNet::Configure(const GameSettings& s) {
    adServiceBase = s.adServiceBase;
    unitBanner = s.adUnitSecondBanner;
    unitInste = s.adUnitSecondInste;
    unitReward = s.adUnitSecondReward;
}

void AdsSecondNet::InitializeAds() {
    // isInitCalled covers the gap before the delayed step runs, so a second call cannot queue a
    // second start.
    if (isInitCalled || isInitComplete) return;
    isInitCalled = true;
    // Outside the consent region consent counts as given; inside it, PersonalizedAllowed()
    // decides.
    userConsent = !InConsentRegion() || PersonalizedAllowed();
    Log(std::string("do not sell: true, user consent: ") + (userConsent ? "true" : "false"));
    world()
        .tweens()
        .DelayedCall(
            0.0f,
            [this] {
                // Set before the rewarded request below, which returns at once while this is
                // false.
                isInitComplete = true;
                Request(banner_, kNetworkId, "banner", unitBanner, [this](bool ok) {
                    isBannerLoaded = ok;
                    if (!ok) return;
                    // The old view goes before its pointer is overwritten, so a repeated load
                    // leaves no stray banner.
                    if (bannerView_) bannerView_->Dispose();
                    bannerView_ = BannerView::Create(world(), &gameObject(), banner_.ad->picture);
                });
                RequestSecondNetRewardedAd();
            },
            true)
        .SetOwner(gameObject().lifeToken());
}

bool AdsSecondNet::ShowSecondNetBanner() {
    if (!isInitComplete || !isBannerLoaded || !bannerView_) return false;
    bannerView_->SetVisible(true);
    ReportImpression(world(), adServiceBase, banner_.ad->adId);
    return true;
}

void AdsSecondNet::HideSecondNetBanner() {
    if (isInitComplete && bannerView_) bannerView_->SetVisible(false);
}

void AdsSecondNet::RequestSecondNetInterstitial() {
    if (!isInitComplete || inste_.ad || inste_.loading) return;
    Request(inste_, kNetworkId, "interstitial", unitInste, nullptr);
}

bool AdsSecondNet::ShowSecondNetInterstitial() {
    if (!isInitComplete || !inste_.ad || inste_.view) return false;
    ShowFullScreen(inste_, false,
                   {nullptr, nullptr,
                    [this] {
                        // The slot is emptied before the hook runs, so the hook may request the
                        // next interstitial; a held advert would make that request do nothing.
                        inste_.ad.reset();
                        CallInsteEnd();
                    },
                    [this] {
                        inste_.ad.reset();
                        CallInsteEnd();
                    }});
    return true;
}

// This network keeps the hook after calling it.
void AdsSecondNet::CallInsteEnd() {
    if (callbackInsteEnd) {
        // Calls a copy, so a hook that replaces callbackInsteEnd does not destroy the function
        // being run.
        auto cb = callbackInsteEnd;
        cb();
    }
}

void AdsSecondNet::RequestSecondNetRewardedAd() {
    if (!isInitComplete || reward_.ad || reward_.loading) return;
    Request(reward_, kNetworkId, "rewarded", unitReward, nullptr);
}

bool AdsSecondNet::PlaySecondNetRewardVideo() {
    if (!IsSecondNetRewardAdsReady()) return false;
    // Cleared so that a reward earned in an earlier showing cannot count for this one.
    isRecievedReward = false;
    ShowFullScreen(reward_, true,
                   {nullptr, [this] { isRecievedReward = true; },
                    [this] {
                        // Emptied first, because the request returns early while an advert is
                        // held.
                        reward_.ad.reset();
                        RequestSecondNetRewardedAd();
                    },
                    [this] {
                        reward_.ad.reset();
                        if (callbackRewardEnd) {
                            auto cb = callbackRewardEnd;
                            cb(isRecievedReward);
                        }
                        RequestSecondNetRewardedAd();
                    }});
    return true;
}

bool AdsSecondNet::IsSecondNetRewardAdsReady() const {
    return isInitComplete && reward_.ad && !reward_.view;
}
