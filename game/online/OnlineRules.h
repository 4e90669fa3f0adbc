#pragma once
// The online race's arithmetic with no world: points and coins by place and time, the master's
// place correction, the podium slots and the frame table's pruning. RoomController runs these;
// tests call them directly.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace online {

// Seconds of one fixed step and the limits counted in steps.
inline constexpr int kStallLimitSteps = 120;   // the master leaves after more consecutive stalls
inline constexpr int kFrameKeepBehind = 300;   // frames kept behind the shared counter
inline constexpr float kGoalAfterWaitSec = 2;  // coasting after the finish before the end

// Training points for place `rank` of `playerCount` after a race of `time` seconds.
int CalculatePoints(int rank, float time, int playerCount);
// Coins for place `rank` of `playerCount`; the last place always uses the last row of the table.
int CalculateCoin(int rank, float time, int playerCount);

// The master's place correction: places[i] is the place runner i (in view-id order) claims; the
// result is every change as (runner index, new place), in the order they are announced.
struct PlaceChange {
    int runner;
    int place;
    bool operator==(const PlaceChange&) const = default;
};
std::vector<PlaceChange> CheckPlayerResults(std::vector<int>& places);

// The podium: for each runner in list order, by its place, the slot it takes (0..3) or -1; a
// runner bumped down by a taken slot gets the place it ends on (5 when it finds no slot).
struct PodiumSpot {
    int slot = -1;
    int place = 0;
};
std::vector<PodiumSpot> SetPodium(const std::vector<int>& places);

// The frame table of one runner: frame number -> distance moved in that fixed step.
using FrameTable = std::map<std::int32_t, float>;

}  // namespace online
