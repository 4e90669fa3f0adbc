#pragma once
// How the three advert networks talk to our advert service: one fill request per advert, then
// its creative (a picture decoded at once, or a video saved into the cache folder), and the
// impression and reward reports.
#include <functional>
#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"

namespace engine {
class World;
}

struct AdCreative {
    std::string adId;
    std::string kind;                                  // banner, interstitial, rewarded, appopen
    std::shared_ptr<const engine::RgbaImage> picture;  // a picture advert
    std::string videoPath;                             // a video advert, in the cache folder
    double seconds = 0;
    float closeAfterSec = 2;
};

struct AdRequest {
    std::string base;  // the advert service, ending in "/"
    int network = 0;
    std::string kind;
    std::string unit;
    bool personalised = true;  // false: the player did not consent to personalised adverts
};

// The loaded advert, or null with the reason (no fill, a failure, a damaged creative).
using AdLoaded = std::function<void(std::shared_ptr<AdCreative>, const std::string& why)>;

void LoadAdvert(engine::World& w, const AdRequest& request, AdLoaded done);
void ReportImpression(engine::World& w, const std::string& base, const std::string& adId);
void ReportReward(engine::World& w, const std::string& base, const std::string& adId);
