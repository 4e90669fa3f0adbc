/*
 * Judges an offered win count by the time since the player's last mark. Allows changes nothing;
 * the caller has to call Mark once a rise is accepted, or the same seconds would count again.
 */
#include "services/gameserver/PlausibleScores.h"

#include <algorithm>
#include <cmath>

#include "game/race/FastestRun.h"

namespace gameserver {

int FastestPossibleTimeMs() {
    static const int ms = FastestRaceMilliseconds();
    return ms;
}

// The floor of 0.001 keeps the divisor in Allows above zero.
WinPace::WinPace(double secondsPerWin, std::int32_t burst)
    : secondsPerWin_(std::max(secondsPerWin, 0.001)), burst_(std::max(burst, 0)) {}

void WinPace::Load(UserId user, std::int64_t sinceSeconds) {
    Mark(user, sinceSeconds);
}

void WinPace::Mark(UserId user, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (user >= since_.size()) {
        since_.resize(std::max<std::size_t>(user + 1, since_.size() * 3 / 2), 0);
    }
    since_[user] = now;
}

std::int64_t WinPace::Since(UserId user) const {
    std::lock_guard lock(mutex_);
    return user < since_.size() ? since_[user] : 0;
}

bool WinPace::Allows(const WinRise& rise) const {
    const std::int64_t since = Since(rise.user);
    if (since <= 0) return true;  // a player from before the pace was kept
    // A clock that stepped back counts as no time passed.
    const double seconds = static_cast<double>(std::max<std::int64_t>(rise.now - since, 0));
    // With 10 held, a burst of 3 and 125 seconds at 60 per win, the highest count allowed is 10 +
    // 3 + 2 = 15.
    const double allowed =
        static_cast<double>(rise.held) + burst_ + std::floor(seconds / secondsPerWin_);
    return static_cast<double>(rise.offered) <= allowed;
}

}  // namespace gameserver
