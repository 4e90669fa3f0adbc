/*
 * Decides whether adverts may run and which network serves each request. InitializeAdSDKs must
 * pass its consent and settings check first, since it sets the flag that most load and show calls
 * require. Loads go to the networks directly, while shows go through a rotation whose position is
 * kept in the secure prefs for each advert kind. A separate end time spaces out the interstitials.
 */
#include "game/ads/AdsManager.h"

#include "engine/Device.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "game/ads/AdsFirstNet.h"
#include "game/ads/AdsSecondNet.h"
#include "game/ads/AdsThirdNet.h"
#include "game/ads/UmpManager.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"

AdsManager* AdsManager::Instance = nullptr;

namespace {
// Returns a reference, so the fallback must outlive the call; the callers pass function-local
// static lists for that reason.
const std::vector<int>& Order(const WebConfig* c, const std::vector<int> WebConfig::*list,
                              const std::vector<int>& fallback) {
    return c ? c->*list : fallback;
}
}  // namespace

WebConfig* AdsManager::Config() const {
    // A config set directly on this object takes precedence over the one held by the app manager,
    // and the result may be null.
    if (webConfig) return webConfig;
    return AppManager::Instance ? AppManager::Instance->WebConf : nullptr;
}

UmpManager* AdsManager::Consent() const {
    if (consent) return consent;
    return AppManager::Instance ? AppManager::Instance->UmpMng : nullptr;
}

AdsManager* AdsManager::Create(engine::GameObject* go, const GameSettings& settings) {
    // The adapters are added before the manager because its Awake looks them up on the same
    // object.
    go->AddComponent<AdsFirstNet>()->Configure(settings);
    go->AddComponent<AdsSecondNet>()->Configure(settings);
    go->AddComponent<AdsThirdNet>()->Configure(settings);
    return go->AddComponent<AdsManager>();
}

void AdsManager::Awake() {
    // A second manager destroys its whole object, adapters included, and leaves the first one in
    // charge.
    if (Instance && Instance != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(&gameObject());
    adsFirstNet = gameObject().GetComponent<AdsFirstNet>();
    adsSecondNet = gameObject().GetComponent<AdsSecondNet>();
    adsThirdNet = gameObject().GetComponent<AdsThirdNet>();
    // The first interstitial may come one second after start at the earliest; later ones wait for
    // the configured interval.
    DtInsteEndTime = world().clock().LocalNowTicks() + engine::kTicksPerSecond;
}

void AdsManager::OnDestroy() {
    // A duplicate being destroyed must not clear the pointer to the real manager.
    if (Instance == this) Instance = nullptr;
}

bool AdsManager::AdsOn() const {
    return DataManager::Instance && DataManager::Instance->IsAdsOn();
}

bool AdsManager::RewardOn() const {
    return DataManager::Instance && DataManager::Instance->IsAdsRewardOn();
}

void AdsManager::InitializeAdSDKs() {
    ++initializeCount;
    UmpManager* ump = Consent();
    // Consent is required only inside the consent region; elsewhere, or without a consent manager,
    // adverts are allowed. One of the two advert settings must still be on, so rewarded adverts
    // alone are enough to start the networks.
    const bool allowed = ump && ump->IsGDPR() ? ump->CanShowAds() : true;
    if (!allowed || (!AdsOn() && !RewardOn())) {
        Log("InitializeAdSDKs: adverts are not allowed");
        return;
    }
    if (adsThirdNet) adsThirdNet->InitializeAds();
    if (adsFirstNet) adsFirstNet->InitializeFirstNetAds();
    if (adsSecondNet) adsSecondNet->InitializeAds();
    IsConsent = true;
}

void AdsManager::LoadBanner() {
    if (!AdsOn()) return Log("LoadBanner: adverts are off");
    // This does not look at IsConsent, but the adapter ignores the call until its own start-up has
    // finished.
    if (adsFirstNet) adsFirstNet->LoadFirstNetBanner();
}

// The stored position moves past the network that showed. With the order 6, 7, 9 and a stored 0,
// if 6 has nothing and 7 shows, the counter ends at 1 and 2 is saved, so the next show starts at
// 9. If all three fail, 4 is saved and the next start is 7.
bool AdsManager::Rotate(const char* counterKey, const std::vector<int>& list,
                        const AdShowFunctions& functions) {
    engine::Prefs& prefs = world().securePrefs();
    int counter = prefs.GetInt(counterKey, 0);
    const bool shown = CallSelectedAdNetworkFunction(counter, list, functions);
    prefs.SetInt(counterKey, counter + 1);
    return shown;
}

bool AdsManager::ShowBanner() {
    if (!AdsOn() || !IsConsent) {
        Log("ShowBanner: adverts are off or not consented");
        return false;
    }
    // Removes whatever banner is up, so two networks do not overlap, and gives the first network
    // the chance to drop an expired one before the rotation asks for it.
    HideBanner();
    static const std::vector<int> kDefault{6, 7};
    // An id in the configured list with no function here counts as a failed try and is skipped.
    return Rotate(KeyBannerCount, Order(Config(), &WebConfig::AdBannerNetworkIDs, kDefault),
                  {{6, [this] { return adsFirstNet && adsFirstNet->ShowFirstNetBanner(); }},
                   {7, [this] { return adsSecondNet && adsSecondNet->ShowSecondNetBanner(); }}});
}

void AdsManager::HideBanner() {
    if (adsFirstNet) adsFirstNet->HideFirstNetAds();
    if (adsSecondNet) adsSecondNet->HideSecondNetBanner();
}

void AdsManager::LoadInste() {
    if (!AdsOn() || !IsConsent) return Log("LoadInste: adverts are off or not consented");
    if (adsThirdNet) adsThirdNet->LoadThirdInste();
    if (adsFirstNet) adsFirstNet->LoadFirstNetInste();
    if (adsSecondNet) adsSecondNet->RequestSecondNetInterstitial();
}

// If the check below refuses, the callback is not run, so the caller has to go on by the return
// value.
bool AdsManager::ShowInste(std::function<void()> callback) {
    if (!AdsOn() || !IsConsent) {
        Log("ShowInste: adverts are off or not consented");
        return false;
    }
    // Which network will show is not known yet, so all of them receive the callback before the
    // rotation starts.
    if (adsFirstNet) adsFirstNet->SetInsteCallback(callback);
    if (adsSecondNet) adsSecondNet->callbackInsteEnd = callback;
    if (adsThirdNet) adsThirdNet->callbackInsteEnd = callback;
    static const std::vector<int> kDefault{6, 7, 9};
    const bool shown =
        Rotate(KeyInsteCount, Order(Config(), &WebConfig::AdInsteNetworkIDs, kDefault),
               {{6, [this] { return adsFirstNet && adsFirstNet->ShowFirstNetInste(); }},
                {7, [this] { return adsSecondNet && adsSecondNet->ShowSecondNetInterstitial(); }},
                {9, [this] { return adsThirdNet && adsThirdNet->ShowThirdInste(); }}});
    // The interval counts from the moment of showing, not from closing, and a failed rotation
    // leaves the old end time alone.
    if (shown) SetInsteEndTime();
    return shown;
}

bool AdsManager::IsHitInterstitialDisplay() const {
    WebConfig* c = Config();
    // An interval of 0 switches the timed interstitials off rather than allowing them constantly,
    // and so does a missing config.
    if (!AdsOn() || !IsConsent || !c || c->GetIntervalSecInste() == 0) return false;
    return world().clock().LocalNowTicks() >= DtInsteEndTime;
}

void AdsManager::SetInsteEndTime() {
    WebConfig* c = Config();
    const int sec = c ? c->GetIntervalSecInste() : 0;
    // With an interval of 60 the next interstitial is due 60 * kTicksPerSecond ticks from now, on
    // the same local clock that IsHitInterstitialDisplay reads.
    DtInsteEndTime = world().clock().LocalNowTicks() + sec * engine::kTicksPerSecond;
}

void AdsManager::LoadReward() {
    if (!RewardOn() || !IsConsent)
        return Log("LoadReward: rewarded adverts are off or not consented");
    if (adsThirdNet) adsThirdNet->LoadThirdReward();
    if (adsFirstNet) adsFirstNet->LoadFirstNetReward();
    if (adsSecondNet) adsSecondNet->RequestSecondNetRewardedAd();
}

bool AdsManager::ShowReward(std::function<void(bool)> callback) {
    if (!RewardOn() || !IsConsent) {
        Log("ShowReward: rewarded adverts are off or not consented");
        // Unlike ShowInste, a refusal here answers the callback with false, so code waiting for
        // the reward result hears about it.
        if (callback) callback(false);
        return false;
    }
    if (adsFirstNet) adsFirstNet->SetCalbackRewardEnd(callback);
    if (adsSecondNet) adsSecondNet->callbackRewardEnd = callback;
    if (adsThirdNet) adsThirdNet->callbackRewardEnd = callback;
    static const std::vector<int> kDefault{6, 7, 9};
    return Rotate(KeyCountAdReward, Order(Config(), &WebConfig::AdRewardNetworkIDs, kDefault),
                  {{6, [this] { return adsFirstNet && adsFirstNet->ShowFirstNetReward(); }},
                   {7, [this] { return adsSecondNet && adsSecondNet->PlaySecondNetRewardVideo(); }},
                   {9, [this] { return adsThirdNet && adsThirdNet->ShowThirdReward(); }}});
}

// One ready network is enough, because the rotation in ShowReward passes over those that cannot
// show.
bool AdsManager::IsRewardAdsReady() const {
    if (!RewardOn()) return false;
    return (adsThirdNet && adsThirdNet->IsThirdRewardReady()) ||
           (adsSecondNet && adsSecondNet->IsSecondNetRewardAdsReady()) ||
           (adsFirstNet && adsFirstNet->IsFirstNetRewardAdsReady());
}

void AdsManager::LoadOpenAd() {
    // App-open adverts follow the general advert setting, not the one for rewarded adverts, and
    // only the first network provides them.
    if (!AdsOn() || !IsConsent) return Log("LoadOpenAd: adverts are off or not consented");
    if (adsFirstNet) adsFirstNet->LoadFirstNetOpenAd();
}

void AdsManager::ShowNotReadyVideoMessage() {
    // The dialog belongs to the app manager, so without one there is nothing to show. With no
    // player data the English text is used.
    if (!AppManager::Instance) return;
    const bool jp = DataManager::Instance && DataManager::Instance->IsJP();
    AppManager::Instance->ShowCommonMessageDialog(
        jp ? "動画が在庫切れです。 しばらく待ってから もう一度お試しください。"
           : "Videos are out of stock. Please wait for a while and try again.");
}
