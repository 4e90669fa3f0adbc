#pragma once
// The house video advert: a short looping video of another of the maker's apps inside a screen
// (the level select shows one until the final level is opened). The video's address and the
// page it opens come from the remote configuration; the video is downloaded once into the
// temporary cache folder "MyAdVideo" and played from there on later visits.
#include <memory>
#include <string>
#include <string_view>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class RawImage;
class RectTransform;
class VideoPlayer;
}  // namespace engine

class MyAdVideoManager : public engine::Behaviour {
  public:
    static constexpr const char* MyAdVideoCacheFolder = "MyAdVideo";

    // Scene values.
    bool forVantelWall = false;  // the second mode: one fixed entry, no advert-off, no slide-in
    int indexOfAd = 0;           // the entry of the video list the second mode shows
    engine::GameObject* objSpinner = nullptr;
    float posOffsetYForEnterAnime = 60;
    float duringTimeForEnterAnime = 0.5f;
    float delayForEnterAnime = 1.0f;
    engine::RectTransform* rectTfVideoArea = nullptr;
    std::unique_ptr<engine::VideoPlayer> videoPlayer;  // made from the world's backend if unset
    engine::RawImage* rawImage = nullptr;

    // State.
    engine::Vec2 endPosition{};
    engine::Vec2 initialSize{};
    std::string url;
    std::string jumpURL;
    bool isRequestedDownload = false;
    float delayTime = 0;

    MyAdVideoManager();
    ~MyAdVideoManager() override;

    void OnClick();
    void HideVideoArea();
    // The cache folder, created when missing.
    std::string GetMyAdSavePath();
    void PrepareVideo();

    // The plain file name the video is cached under: the last part of its address without a
    // query, or empty when that is not a plain file name (so no address reaches outside the
    // cache folder).
    static std::string CacheFileName(std::string_view videoUrl);

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Routine WaitForWebConfig();
    void CallbackPrepared(bool ok, const std::string& savePath);
    void CallbackStarted();
    void RequestDownload(const std::string& savePath);
    bool IsAdsOff() const;
    int idTweenEnter_ = 0;
    int idTweenPoll_ = 0;
};
