#pragma once
// What the result's "Stats" view shows of the human's race, worked out by racing its replay
// again: speed and stamina down the track, the start reaction time, the top speed, the longest
// combo, taps per second and misses. The headless player prints the same numbers.
#include <optional>
#include <vector>

struct RaceReplay;

struct RaceSample {
    float distance = 0;  // down the track from the start line
    float speed = 0;     // units per second (the HUD shows it times 3.57)
    float stamina = 0;   // 0 to 1 of the stamina at the start
};

struct RaceStats {
    float time = 0;
    // Seconds from the start signal to the first touch; negative for a touch before it (a false
    // start); none when the human never touched.
    std::optional<float> reaction;
    float topSpeed = 0;
    int maxCombo = 0;
    int taps = 0;  // judged taps, successes and misses
    int misses = 0;
    float tapsPerSecond = 0;  // judged taps over the race time
    // One per fixed step from the start signal to the step that crossed the line.
    std::vector<RaceSample> samples;
};

// None when the replay cannot be run or does not run to its end.
std::optional<RaceStats> StatsOfReplay(const RaceReplay& replay);
