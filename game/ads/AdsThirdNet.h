#pragma once
// The third advert network (id 9): interstitials and rewarded adverts by placement.
#include <string>

#include "game/ads/AdNetworkAdapter.h"

struct GameSettings;

class AdsThirdNet : public AdNetworkAdapter {
  public:
    static constexpr int kNetworkId = 9;
    bool isInitComplete = false;
    bool isLoadedThirdInste = false;
    bool isLoadedThirdReward = false;
    std::string thirdGameID = "zipfoot-desktop";
    std::string placementInste = "house-inste-3", placementReward = "house-reward-3";
    bool testMode = false;
    std::string consentMetaData;  // the "gdpr.consent" value given at start-up

    void Configure(const GameSettings& s);
    void InitializeAds();
    void LoadThirdInste();
    bool ShowThirdInste();
    void LoadThirdReward();
    bool ShowThirdReward();
    bool IsThirdRewardReady() const { return isLoadedThirdReward; }

  private:
    bool initRequested_ = false;
    Slot inste_, reward_;
};
