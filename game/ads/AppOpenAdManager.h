#pragma once
// The app-open advert of the first network: loaded ahead, shown when the player comes back to
// the game after being away long enough, at most once per configured interval.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "game/ads/AdClient.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

class AppOpenAdManager {
  public:
    static constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
    static AppOpenAdManager& Instance();

    std::shared_ptr<AdCreative> appOpenAd;
    bool isShowingAd = false;
    std::int64_t loadTime = 0;               // UTC ticks
    std::int64_t lastShownTime = kEarliest;  // UTC ticks
    bool isLoadingAd = false;

    void Configure(const std::string& base, const std::string& unit);
    // An advert is held and was loaded less than 4 hours ago.
    bool IsAdAvailable(engine::World& w) const;
    // Whether a load may start now (adverts on, both launch settings set, the interval over).
    bool LoadingAllowed(engine::World& w) const;
    void LoadAd(engine::World& w, engine::GameObject* parent);
    void ShowAdIfAvailable(engine::World& w, engine::GameObject* parent);
    // Drops everything tied to the advert manager's object that is going away.
    void Forget(engine::GameObject* parent);

  private:
    std::string base_ = "http://127.0.0.1:8782/";
    std::string unit_ = "house-open";
    engine::GameObject* parent_ = nullptr;
    int generation_ = 0;  // answers to an older generation's requests are dropped
};
