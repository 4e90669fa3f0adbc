#pragma once
// How an advert looks in the game window: a banner strip at the bottom of the safe area, and a
// full-screen view above everything (the fade included) for interstitials, app-open adverts and
// rewarded videos. The views run on real time, so a paused race does not stop them.
#include <functional>
#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "game/ads/AdClient.h"

namespace engine {
class RawImage;
class Text;
class Button;
class VideoPlayer;
}  // namespace engine

// Canvas orders: above the screens and under the shared message dialog; above the fade.
inline constexpr int kBannerSortingOrder = 850;
inline constexpr int kFullScreenAdSortingOrder = 1050;

class BannerView : public engine::Behaviour {
  public:
    // A hidden banner under `parent` (an object that outlives scenes) showing the picture.
    static BannerView* Create(engine::World& w, engine::GameObject* parent,
                              std::shared_ptr<const engine::RgbaImage> picture);
    void SetVisible(bool on);
    bool visible() const;
    // Removes the whole banner canvas.
    void Dispose();
};

class FullScreenAdView : public engine::Behaviour {
  public:
    // Builds the view under `parent` and starts it: a picture at once, a video once prepared.
    static FullScreenAdView* Show(engine::World& w, engine::GameObject* parent,
                                  std::shared_ptr<AdCreative> ad, bool rewarded);
    std::function<void()> onOpened;  // the advert is on screen
    std::function<void()> onEarned;  // the rewarded video played to its end
    std::function<void()> onFailed;  // it could not be shown (a damaged video)
    std::function<void()> onClosed;  // the player closed it
    void OnClickClose();
    bool earned() const { return earned_; }
    // Seconds the rewarded countdown still shows; 0 for a picture.
    int secondsLeft() const { return secondsLeft_; }

    // Set by Show.
    std::shared_ptr<AdCreative> ad;
    bool rewarded = false;
    engine::RawImage* image = nullptr;
    engine::Text* countdown = nullptr;
    engine::Button* closeButton = nullptr;
    engine::GameObject* canvas = nullptr;

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Opened();
    void Finish();
    std::unique_ptr<engine::VideoPlayer> player_;
    double shownFor_ = 0;
    bool opened_ = false, earned_ = false, done_ = false;
    int secondsLeft_ = 0;
};
