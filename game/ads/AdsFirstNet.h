/*
 * Holds one network's state per advert kind, with each kind loaded and shown by separate calls.
 * The Show methods return whether something was put up, which lets a rotation move on to the next
 * network, and the end hooks later tell how a full-screen advert finished.
 */
#pragma once
// The first advert network (id 6): banners, interstitials, rewarded adverts, and the app-open
// advert (AppOpenAdManager) when the player comes back to the game.
#include <array>
#include <cstdint>
#include <string>

#include "game/ads/AdNetworkAdapter.h"

class BannerView;
struct GameSettings;

class AdsFirstNet : public AdNetworkAdapter {
  public:
    static constexpr int kNetworkId = 6;
    bool inisializedFirstNet = false;
    bool isLoadedFirstNetBanner = false;
    std::int64_t dtExpireTimeBanner = 0;  // local ticks; 0: not set
    // Set when the advert opens and not cleared by closing; the next load clears it.
    bool isFirstNetInsteOpened = false;
    bool isFirstNetRewardOpened = false;
    bool isSuccessFirstNetReward = false;
    std::int64_t sleepingTime = 0;  // UTC ticks the game went to the background
    std::array<std::string, 6> testDeviceIds{"zf-test-1", "zf-test-2", "zf-test-3",
                                             "zf-test-4", "zf-test-5", "zf-test-6"};
    std::string unitBanner = "house-banner", unitInste = "house-inste", unitReward = "house-reward",
                unitOpen = "house-open";

    void Configure(const GameSettings& s);
    void InitializeFirstNetAds();
    void LoadFirstNetBanner();
    bool ShowFirstNetBanner();
    void HideFirstNetAds();
    void LoadFirstNetInste();
    bool ShowFirstNetInste();
    void LoadFirstNetReward();
    bool ShowFirstNetReward();
    // True only for an advert that is held, not yet opened and without a live view.
    bool IsFirstNetRewardAdsReady() const;
    void LoadFirstNetOpenAd();
    void SetInsteCallback(std::function<void()> action) { callbackInsteEnd = std::move(action); }
    void SetCalbackRewardEnd(std::function<void(bool)> action) {
        callbackRewardEnd = std::move(action);
    }
    BannerView* bannerView() const { return bannerView_; }
    bool HasInste() const { return inste_.ad != nullptr; }

  protected:
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

  private:
    void DestroyBanner();
    void CallInsteEndOnce();
    void CallRewardEndOnce(bool earned);
    // Not owned through this pointer: the banner lives under this object and is removed by
    // DestroyBanner.
    BannerView* bannerView_ = nullptr;
    bool bannerRequested_ = false;
    Slot banner_, inste_, reward_;
    // Set as soon as start-up is asked for, while inisializedFirstNet waits for the answer.
    bool initRequested_ = false;
};
