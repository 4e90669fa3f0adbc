/*
 * Loads and shows interstitials and rewarded adverts for one network. InitializeAds comes first,
 * since loads are ignored until its delayed call sets isInitComplete. A successful load raises the
 * flag for its kind, a show lowers it again, and the next advert needs a new load call from
 * outside.
 */
#include "game/ads/AdsThirdNet.h"

#include "engine/World.h"
#include "game/app/GameSettings.h"

void AdsThirdNet::Configure(const GameSettings& s) {
    adServiceBase = s.adServiceBase;
    placementInste = s.adUnitThirdInste;
    placementReward = s.adUnitThirdReward;
}

void AdsThirdNet::InitializeAds() {
    if (isInitComplete || initRequested_) return;
    initRequested_ = true;
    // The value is "false" only inside the consent region without permission for personalised
    // adverts; outside the region it is "true".
    consentMetaData = InConsentRegion() && !PersonalizedAllowed() ? "false" : "true";
    Log("gdpr.consent: " + consentMetaData + " game id: " + thirdGameID +
        (testMode ? " (test mode)" : ""));
    world()
        .tweens()
        .DelayedCall(
            0.0f, [this] { isInitComplete = true; }, true)
        .SetOwner(gameObject().lifeToken());
}

void AdsThirdNet::LoadThirdInste() {
    // The loading check covers the time when a request is under way and the flag is still false.
    if (!isInitComplete || isLoadedThirdInste || inste_.loading) return;
    Request(inste_, kNetworkId, "interstitial", placementInste,
            [this](bool ok) { isLoadedThirdInste = ok; });
}

bool AdsThirdNet::ShowThirdInste() {
    if (!isLoadedThirdInste) return false;
    isLoadedThirdInste = false;  // showing has started
    ShowFullScreen(inste_, false,
                   {nullptr, nullptr,
                    [this] {
                        inste_.ad.reset();
                        Log("third network: the interstitial failed to show");
                    },
                    [this] {
                        inste_.ad.reset();
                        isLoadedThirdInste = false;
                        // Moved out and cleared before the call, so the hook runs once and may
                        // itself set a new one for the next showing.
                        auto cb = std::move(callbackInsteEnd);
                        callbackInsteEnd = nullptr;
                        if (cb) cb();
                    }});
    return true;
}

void AdsThirdNet::LoadThirdReward() {
    if (!isInitComplete || isLoadedThirdReward || reward_.loading) return;
    Request(reward_, kNetworkId, "rewarded", placementReward,
            [this](bool ok) { isLoadedThirdReward = ok; });
}

bool AdsThirdNet::ShowThirdReward() {
    if (!isLoadedThirdReward) return false;
    isLoadedThirdReward = false;
    // Shared by the two callbacks below and outliving this method: the reward callback sets it and
    // the close callback reads it, so closing early reports false.
    auto completed = std::make_shared<bool>(false);
    ShowFullScreen(reward_, true,
                   {nullptr, [completed] { *completed = true; },
                    [this] {
                        reward_.ad.reset();
                        Log("third network: the rewarded advert failed to show");
                    },
                    [this, completed] {
                        reward_.ad.reset();
                        isLoadedThirdReward = false;
                        auto cb = std::move(callbackRewardEnd);
                        callbackRewardEnd = nullptr;
                        if (cb) cb(*completed);
                    }});
    return true;
}
