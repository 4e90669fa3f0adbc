/*
 * Limits how often each address may ask, with a token bucket that is refilled by elapsed time when
 * the address asks again, so no timer is needed. One mutex covers the table, and Forget relies on
 * Allow holding it.
 */
#include "services/gameserver/AddressRate.h"

#include <algorithm>

namespace gameserver {

AddressRate::AddressRate(double perSecond, double burst, std::size_t maxAddresses)
    : perSecond_(perSecond), burst_(std::max(burst, 1.0)), maxAddresses_(maxAddresses) {}

void AddressRate::Forget(Clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        double seconds = std::chrono::duration<double>(now - it->second.at).count();
        // A bucket that would be full by now equals a new one, so dropping it changes no later
        // answer.
        if (it->second.tokens + seconds * perSecond_ >= burst_) {
            it = buckets_.erase(it);
        } else {
            ++it;
        }
    }
}

bool AddressRate::Allow(const std::string& address) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(address);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxAddresses_) Forget(now);
        if (buckets_.size() >= maxAddresses_) return false;
        it = buckets_.emplace(address, Bucket{burst_, now}).first;
    }
    auto& b = it->second;
    double seconds = std::chrono::duration<double>(now - b.at).count();
    // At 2 per second and a burst of 5, a bucket left with 1 token holds 4 after 1.5 seconds.
    b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
    b.at = now;
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace gameserver
