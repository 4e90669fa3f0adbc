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

class WinPace {
  public:
    WinPace(double secondsPerWin, std::int32_t burst);

    // When the player's count last rose (seconds since the epoch), from storage at start-up.
    void Load(UserId user, std::int64_t sinceSeconds);
    bool Allows(UserId user, std::int32_t held, std::int32_t offered, std::int64_t now) const;
    // The count rose (or the player was created) at `now`.
    void Mark(UserId user, std::int64_t now);

  private:
    double secondsPerWin_;
    std::int32_t burst_;
    mutable std::mutex mutex_;
    std::vector<std::int64_t> since_;  // by user id; 0 = unknown (treated as long ago)
};

}  // namespace gameserver
