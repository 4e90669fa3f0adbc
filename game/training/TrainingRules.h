#pragma once
// The arithmetic of a timed training, on whole minutes and seconds: the base rate per minute,
// the full reward, the elapsed time (drinks move it on by an hour each), the XP offered at each
// moment and the remaining time the screen shows.
#include <cstdint>
#include <string>

namespace training_rules {

// 800 / m + 13 in integer division; 13 for a length of 0.
int BasePoint(int minutes);
// m × base(m).
int FullReward(int minutes);

struct Elapsed {
    std::int64_t seconds = 0;  // whole seconds, truncated toward zero (negative: clock moved back)
    int minutes = 0;           // whole minutes, truncated toward zero
};
// (now + usedDrinks hours) − start, all local ticks.
Elapsed ElapsedSince(std::int64_t startLocalTicks, std::int64_t nowLocalTicks, int usedDrinks);

// XP offered after `elapsedMinutes` of a training of `sel` minutes: half of what was earned so
// far before the end, the full reward up to twice the length, then one minute's rate less per
// minute, nothing from three times the length. Never below 0, so a clock moved back before the
// start cannot take stored XP away.
int OfferedPoints(int sel, int elapsedMinutes);
// The training has ended and is inside its full-reward window: sel ≤ E < 2·sel.
bool IsTrainingSuccess(int sel, int elapsedMinutes);
// Seconds left to the end, 0 to sel × 60.
std::int64_t RemainingSeconds(int sel, std::int64_t elapsedSeconds);
// "HH:MM:SS", each at least two digits (hours may run past 99).
std::string FormatRemaining(std::int64_t seconds);

}  // namespace training_rules
