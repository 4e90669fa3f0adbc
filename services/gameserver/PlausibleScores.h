#pragma once
// What a score entry may claim. A best time can be no faster than the fastest run the race rules
// allow. A win count can rise by at most `burst` (wins not yet reported when the count was last
// sent) plus one per fastest run since the player's last accepted count (or since the player
// was created): no one wins races faster than they can be run.
#include <cstdint>
#include <mutex>
#include <vector>

#include "services/gameserver/Store.h"

namespace gameserver {

// The fastest best time in milliseconds that the rules allow.
int FastestPossibleTimeMs();

// A win count offered above the one held.
struct WinRise {
    UserId user = 0;
    std::int32_t held = 0;
    std::int32_t offered = 0;
    std::int64_t now = 0;  // seconds since the epoch
};

class WinPace {
  public:
    WinPace(double secondsPerWin, std::int32_t burst);

    double SecondsPerWin() const { return secondsPerWin_; }
    std::int32_t Burst() const { return burst_; }

    // When the player's count last rose (seconds since the epoch), from storage at start-up.
    void Load(UserId user, std::int64_t sinceSeconds);
    bool Allows(const WinRise& rise) const;
    // When this server last saw the player's count rise; 0 when it never did.
    std::int64_t Since(UserId user) const;
    // The count rose (or the player was created) at `now`.
    void Mark(UserId user, std::int64_t now);

  private:
    double secondsPerWin_;
    std::int32_t burst_;
    mutable std::mutex mutex_;
    std::vector<std::int64_t> since_;  // by user id; 0 = unknown (treated as long ago)
};

}  // namespace gameserver
