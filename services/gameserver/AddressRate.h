#pragma once
// Requests per second per client address, as a token bucket per address: `burst` at once, then
// `perSecond`. The table of addresses is bounded; when it is full, addresses whose bucket has
// refilled are forgotten first, and a new address is refused while none can be.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gameserver {

class AddressRate {
  public:
    AddressRate(double perSecond, double burst, std::size_t maxAddresses = 65536);
    bool Allow(const std::string& address);

  private:
    using Clock = std::chrono::steady_clock;
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void Forget(Clock::time_point now);

    double perSecond_;
    double burst_;
    std::size_t maxAddresses_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace gameserver
