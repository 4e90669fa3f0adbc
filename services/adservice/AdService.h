#pragma once
// Our advert service: the three advert networks the game rotates over, played by one local HTTP
// server. Per network id (6, 7, 9) and advert kind it fills requests with house creatives at the
// fill rate, latency and failure rate of its settings, and records impressions and completed
// rewards.
//
//   GET  /ads/v1/fill?network=N&kind=K[&unit=U&keyword=W]   {"fill":false} or the advert
//   GET  /ads/v1/creative/NAME                               the picture or video
//   GET  /ads/v1/page/NAME                                   the page a house advert opens
//   POST /ads/v1/impression   adId=ID                        the advert was shown
//   POST /ads/v1/reward       adId=ID                        a rewarded advert was watched through
//   GET  /ads/v1/stats                                       the counts
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "services/adservice/AdServiceSettings.h"
#include "services/adservice/Creatives.h"

namespace adservice {

struct KindCounts {
    int requests = 0, fills = 0, noFills = 0, failures = 0, impressions = 0, rewards = 0;
};

struct AdServiceStats {
    std::map<int, std::map<std::string, KindCounts>> byNetwork;  // network → kind → counts
    int creativeDownloads = 0;
    int pageViews = 0;
    std::map<std::string, int> downloadsByName;
    const KindCounts& Of(int network, const std::string& kind) const;
};

class AdService {
  public:
    explicit AdService(AdServiceSettings settings);
    ~AdService();
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    // Makes the creatives, binds and starts serving on a thread of its own.
    bool Start(std::string* error);
    void Stop();
    int port() const { return port_; }
    AdServiceStats stats() const;
    // Changes how a network behaves from now on (tests and the admin).
    void SetNetwork(int network, NetworkBehaviour b);

    struct Impl;

  private:
    AdServiceSettings settings_;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace adservice
