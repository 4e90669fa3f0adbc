#pragma once
// Bounds for the numbers of the remote configuration. The file comes from outside and is edited
// by hand: a number outside its bound is taken as the nearest bound, so no reward, chance or
// interval built from it can overflow or turn negative.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace config_limits {

inline constexpr int kMaxRewardCoins = 1'000'000;  // one gift, before the play-count bonus (≤ ×2)
inline constexpr int kMaxPercent = 100;
inline constexpr int kMaxCount = 10'000;           // results between gift chances
inline constexpr int kMaxSeconds = 7 * 24 * 3600;  // interstitial and banner intervals
inline constexpr int kMaxMinutes = 7 * 24 * 60;    // app-open advert pauses

inline int Clamp(std::int64_t v, int lo, int hi) {
    return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi));
}

// "min:max" (white space around each number allowed) with both numbers within
// [0, kMaxRewardCoins] after clamping; nothing when the text is not two integers.
std::optional<std::pair<int, int>> ParseRewardCoinRange(std::string_view text);

}  // namespace config_limits
