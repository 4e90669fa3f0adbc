/*
 * Turns a hand-edited "min:max" text into two bounded coin amounts. Malformed text gives nothing,
 * while a number that is merely too large or too small is pulled to the nearest bound.
 */
#include "game/server/ConfigLimits.h"

#include <charconv>
#include <string>

#include "game/profile/ProfileCodec.h"

namespace config_limits {

namespace {
// The result points into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto b = text.find_first_not_of(kSpace);
    if (b == std::string_view::npos) return {};
    return text.substr(b, text.find_last_not_of(kSpace) - b + 1);
}

// Any decimal integer, however large (a huge one clamps rather than fails).
std::optional<std::int64_t> WideInt(std::string_view text) {
    // from_chars accepts no leading space, hence the trimming beforehand.
    if (text.empty()) return std::nullopt;
    std::int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Checked before the range, so a huge number followed by letters is rejected, not clamped.
    if (ptr != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return text[0] == '-' ? INT64_MIN : INT64_MAX;
    if (ec != std::errc()) return std::nullopt;
    return v;
}
}  // namespace

std::optional<std::pair<int, int>> ParseRewardCoinRange(std::string_view text) {
    const auto parts = profile::Split(text, ':');
    if (parts.size() != 2) return std::nullopt;
    const auto a = WideInt(Trimmed(parts[0]));
    const auto b = WideInt(Trimmed(parts[1]));
    if (!a || !b) return std::nullopt;
    // "5 : 2000000" becomes {5, 1000000}.
    return std::pair<int, int>{Clamp(*a, 0, kMaxRewardCoins), Clamp(*b, 0, kMaxRewardCoins)};
}

}  // namespace config_limits
