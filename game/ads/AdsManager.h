#pragma once
// Advert orchestration. Until the advert networks are built this stand-in shows nothing: no
// advert is ever ready and an interstitial request never reports an end.
#include <functional>

#include "engine/Behaviour.h"

class AdsManager : public engine::Behaviour {
  public:
    static AdsManager* Instance;
    int initializeCount = 0;  // how often the networks were asked to start

    void InitializeAdSDKs() { ++initializeCount; }
    void LoadBanner() {}
    void ShowBanner() {}
    void HideBanner() {}
    void LoadInste() {}
    void ShowInste(std::function<void()> /*onEnd*/) {}
    bool IsHitInterstitialDisplay() { return false; }
    void LoadReward() {}
    bool IsRewardAdsReady() { return false; }
    void ShowReward(std::function<void(bool)> /*onEnd*/) {}
    // Tells the player that no video can be shown now.
    void ShowNotReadyVideoMessage();
    void LoadOpenAd() {}
    // What the consent form decided.
    bool isConsent = true;
    void SetIsConsent(bool consent) { isConsent = consent; }

  protected:
    void Awake() override;
    void OnDestroy() override;
};
