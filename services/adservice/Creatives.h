#pragma once
// The house creatives the advert service hands out: a banner and an interstitial picture per
// network, a rewarded video with a visible countdown per network, an app-open picture, and the
// house videos the game's level select plays. All are drawn by our code at the service's start.
#include <map>
#include <string>

namespace adservice {

struct Creative {
    std::string bytes;
    std::string contentType;  // "image/bmp" or "video/mp4"
    double seconds = 0;       // a video's length
};

// Name → creative. Videos are written into `folder` (kept between starts: a file already there
// is reused) and read back; false with a reason when one cannot be made.
bool MakeCreatives(const std::string& folder, int rewardSeconds,
                   std::map<std::string, Creative>& out, std::string* error);

// The name of the creative for a network and kind ("banner", "interstitial", "rewarded",
// "appopen"); empty when the network does not serve that kind.
std::string CreativeName(int network, const std::string& kind);

}  // namespace adservice
