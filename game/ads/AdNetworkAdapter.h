#pragma once
// What the three advert network adapters share: where their network's adverts come from, the
// two hooks the orchestration sets before each show, and the load and full-screen show of one
// advert against our advert service.
#include <functional>
#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "game/ads/AdClient.h"

class FullScreenAdView;

class AdNetworkAdapter : public engine::Behaviour {
  public:
    std::string adServiceBase = "http://127.0.0.1:8782/";
    std::function<void()> callbackInsteEnd;
    std::function<void(bool)> callbackRewardEnd;

  protected:
    // One advert slot of a kind: loading, then held until shown and closed.
    struct Slot {
        std::shared_ptr<AdCreative> ad;
        bool loading = false;
        bool opened = false;
        FullScreenAdView* view = nullptr;
    };
    // Requests an advert for the slot; `loaded(true)` once it is held, `loaded(false)` on no fill
    // or failure (the reason is logged).
    void Request(Slot& slot, int network, const std::string& kind, const std::string& unit,
                 std::function<void(bool)> loaded);
    struct ShowEvents {
        std::function<void()> opened, earned, failed, closed;
    };
    // Puts the slot's advert on screen and reports its impression when it opens.
    void ShowFullScreen(Slot& slot, bool rewarded, ShowEvents events);
    // Whether the personalised-advert consent allows them (outside the consent region: yes).
    bool PersonalizedAllowed() const;
    bool InConsentRegion() const;
    bool AdsOn() const;
    void OnDestroy() override;
};
