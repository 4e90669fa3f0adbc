// The remote configuration file: any body fills the record or is refused, and the reward range
// taken from it stays within its bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/server/ConfigLimits.h"
#include "game/server/WebConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    WebConfigData record;
    if (record.FromJson(text)) {
        for (const auto& range : record.rewardCoinRange) {
            if (auto r = config_limits::ParseRewardCoinRange(range)) {
                if (r->first < 0 || r->second > config_limits::kMaxRewardCoins) std::abort();
            }
        }
    }
    if (auto r = config_limits::ParseRewardCoinRange(text)) {
        if (r->first < 0 || r->first > config_limits::kMaxRewardCoins || r->second < 0 ||
            r->second > config_limits::kMaxRewardCoins)
            std::abort();
    }
    return 0;
}
