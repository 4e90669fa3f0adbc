#pragma once
// What a headless race is asked to run and what it reports; shared by RaceSimulator (the rules
// on their own) and WorldRaceSimulator (the same race built from the race scene's behaviours).
#include <array>
#include <cstdint>
#include <optional>

#include "engine/Time.h"

struct RaceReplay;

// How the scripted human taps.
struct ScriptedTapper {
    float tapsPerSecond = 8.0f;     // 0: the human never taps
    bool alternate = true;          // false: the left button every time
    float missProbability = 0.0f;   // chance that a tap repeats the last side
    float firstTouchDelay = 0.15f;  // seconds after the start signal; negative: a false start
    bool useKeyboard = false;       // taps through the A and D keys instead of the buttons
};

struct RaceSetup {
    std::uint64_t seed = 1;
    int level = 0;         // 0 to 5 normal levels, 6 the final level
    int playerLane = -1;   // -1: drawn at random, as the race controller does
    bool hasHuman = true;  // false: four computer runners
    std::array<int, 4> playerParameter{50, 50, 50, 50};  // MaxSpeed, Accele, Brake, HP
    ScriptedTapper tapper;
    double frameSeconds = 0.02;  // real time of one frame
    float courseLength = 100.0f;
    float timeLimit = 600.0f;  // game seconds; a race that is not over by then is cut off
    // The clock as it stood when the start sequence began (the race scene's, to run its race
    // again with the same frames and fixed steps); none: a fresh clock. The rules-only
    // simulator only.
    std::optional<engine::Time> clock;
    // A recorded race to run again instead of the scripted human: its seed, set-up, clock,
    // frames and taps replace the fields above (the rules-only simulator only). Not owned.
    const RaceReplay* replay = nullptr;
};

struct LaneResult {
    bool isPlayer = false;
    int place = 0;       // 1 to 4; 0 if the runner did not finish
    float raceTime = 0;  // seconds from the start signal to the finish step
    float statMaxSpeed = 0, statAcceleration = 0, statDeceleration = 0, statHp = 0;
};

struct RaceResult {
    std::array<LaneResult, 4> lanes{};
    int playerLane = -1;
    bool finished = false;  // all four crossed the line within the time limit
    long fixedSteps = 0;    // fixed steps since the start signal
    long frames = 0;
    std::uint64_t positionHash = 0;  // every runner's position after every fixed step
    bool rocketStart = false;
    bool falseStart = false;
    int maxCombo = 0;
    // A replay that ran out of frames before every runner finished, or whose seed gave the
    // human another lane than it recorded: its race is not the one recorded.
    bool replayMismatch = false;
};
