#pragma once
// The second advert network (id 7): banners, interstitials and rewarded adverts. Its banner is
// made and loaded when the network has started; a new rewarded advert is asked for after each.
#include <string>

#include "game/ads/AdNetworkAdapter.h"

class BannerView;
struct GameSettings;

class AdsSecondNet : public AdNetworkAdapter {
  public:
    static constexpr int kNetworkId = 7;
    bool isInitCalled = false;
    bool isInitComplete = false;
    bool isBannerLoaded = false;
    bool isRecievedReward = false;
    bool userConsent = false;  // what the network was told at start-up
    std::string unitBanner = "house-banner-2", unitInste = "house-inste-2",
                unitReward = "house-reward-2";

    void Configure(const GameSettings& s);
    void InitializeAds();
    bool ShowSecondNetBanner();
    void HideSecondNetBanner();
    void RequestSecondNetInterstitial();
    bool ShowSecondNetInterstitial();
    void RequestSecondNetRewardedAd();
    bool PlaySecondNetRewardVideo();
    bool IsSecondNetRewardAdsReady() const;
    BannerView* bannerView() const { return bannerView_; }
    bool IsSecondNetInterstitialReady() const {
        return isInitComplete && inste_.ad && !inste_.view;
    }

  private:
    void CallInsteEnd();
    BannerView* bannerView_ = nullptr;
    Slot banner_, inste_, reward_;
};
