#pragma once
// The advert service's settings (config/adservice.json): where it listens, and per advert
// network how often it fills a request, how long it takes to answer and how often it fails.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace adservice {

struct NetworkBehaviour {
    int fillPercent = 100;   // share of requests answered with an advert
    int latencyMs = 0;       // wait before every answer
    int failurePercent = 0;  // share of requests answered with a server error
};

struct AdServiceSettings {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8782;   // 0: any free port (tests)
    std::uint64_t seed = 0;  // fill and failure draws; 0: drawn at start
    int rewardSeconds = 5;   // length of the rewarded videos
    int closeAfterSec = 2;   // an interstitial's close button appears after this
    std::map<int, NetworkBehaviour> networks{{6, {}}, {7, {}}, {9, {}}};
    std::string creativesDir;  // where the videos are written; empty: the caller's choice
};

// Every value in range; the reason of the first that is not.
bool CheckAdServiceSettings(const AdServiceSettings& s, std::string* error);
// Reads a settings file; keys left out keep their defaults. Empty with a reason on failure.
std::optional<AdServiceSettings> LoadAdServiceSettings(const std::filesystem::path& file,
                                                       std::string* error);

}  // namespace adservice
