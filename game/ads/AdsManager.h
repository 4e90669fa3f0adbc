#pragma once
// The one entry point through which every screen asks for adverts. It owns the three network
// adapters (components on its own long-lived object), rotates each advert kind over them in the
// configured order, and applies the player's two advert switches, the consent state and the
// minimum interval between interstitials.
#include <cstdint>
#include <functional>

#include "engine/Behaviour.h"
#include "game/ads/AdRotation.h"

class AdsFirstNet;
class AdsSecondNet;
class AdsThirdNet;
class UmpManager;
class WebConfig;
struct GameSettings;

class AdsManager : public engine::Behaviour {
  public:
    static AdsManager* Instance;
    static constexpr const char* KeyBannerCount = "BannerCount";
    static constexpr const char* KeyInsteCount = "InsteCount";
    static constexpr const char* KeyCountAdReward = "CountAdReward";

    AdsFirstNet* adsFirstNet = nullptr;
    AdsSecondNet* adsSecondNet = nullptr;
    AdsThirdNet* adsThirdNet = nullptr;
    bool IsConsent = false;
    std::int64_t DtInsteEndTime = 0;  // local ticks
    int initializeCount = 0;          // how often the networks were asked to start
    // The remote configuration and the consent manager; unset, the application manager's.
    WebConfig* webConfig = nullptr;
    UmpManager* consent = nullptr;
    WebConfig* Config() const;
    UmpManager* Consent() const;

    // Adds the three adapters to `go` with the settings' service address and unit ids.
    static AdsManager* Create(engine::GameObject* go, const GameSettings& settings);

    void InitializeAdSDKs();
    void LoadBanner();
    bool ShowBanner();
    void HideBanner();
    void LoadInste();
    bool ShowInste(std::function<void()> callback);
    bool IsHitInterstitialDisplay() const;
    void SetInsteEndTime();
    void LoadReward();
    bool ShowReward(std::function<void(bool)> callback);
    bool IsRewardAdsReady() const;
    void LoadOpenAd();
    void ShowNotReadyVideoMessage();
    void SetIsConsent(bool consent) { IsConsent = consent; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    // Runs the rotation for one kind and stores its counter + 1 (not flushed).
    bool Rotate(const char* counterKey, const std::vector<int>& list,
                const AdShowFunctions& functions);
    bool AdsOn() const;
    bool RewardOn() const;
};
