#pragma once
// The pieces of a headless race that stand in for the race scene and the player, shared by both
// simulators and the headless player so they run the same race: the lane spacing, the scripted
// human's rhythm, a lane's result and the race hash.
#include <bit>
#include <cstdint>

#include "engine/Random.h"
#include "game/race/RaceSetup.h"
#include "game/race/RunnerModel.h"

namespace headless_race {

constexpr float kLaneSpacing = 1.5f;

// The human's lane: the setup's, or drawn from the race's random source as the race controller
// does; -1 without a human.
inline int DrawPlayerLane(const RaceSetup& s, engine::Random& rnd) {
    if (!s.hasHuman) return -1;
    return s.playerLane >= 0 ? s.playerLane % 4 : rnd.Range(0, 4);
}

// A steady rhythm from the first touch on: a fixed time after the start signal, or (a false
// start) a fixed time before the planned one. Alternates sides, repeating the last side with the
// miss probability from its own random source. Called between frames, as touches come.
class ScriptedHuman {
  public:
    void Reset(const ScriptedTapper& s, std::uint64_t raceSeed) {
        script_ = s;
        gap_ = s.tapsPerSecond > 0 ? 1.0 / s.tapsPerSecond : 0;
        rnd_.Seed(raceSeed ^ 0x9e3779b97f4a7c15ull);
        touching_ = false;
        nextTap_ = 0;
        lastSide_ = -1;
    }

    // One frame at game time `now`: calls tap(side) for every tap due. False while the human
    // does not tap at all (no rhythm, or past the line).
    template <class TapFn>
    bool Update(double now, const RunnerModel& human, float plannedStart, TapFn&& tap) {
        if (script_.tapsPerSecond <= 0 || human.isGoal) return false;
        if (!touching_) {
            if (script_.firstTouchDelay < 0)
                nextTap_ = plannedStart + script_.firstTouchDelay;
            else if (human.isStarted)
                nextTap_ = static_cast<double>(human.startTime) + script_.firstTouchDelay;
            else
                return false;
            touching_ = true;
        }
        while (now + 1e-6 >= nextTap_) {
            tap(NextSide());
            nextTap_ += gap_;
        }
        return true;
    }

    const ScriptedTapper& script() const { return script_; }

  private:
    int NextSide() {
        int side = 0;
        if (script_.alternate) {
            side = lastSide_ == 0 ? 1 : 0;
            if (lastSide_ >= 0 && script_.missProbability > 0 &&
                rnd_.Value() < script_.missProbability)
                side = lastSide_;
        }
        lastSide_ = side;
        return side;
    }

    ScriptedTapper script_;
    engine::Random rnd_;
    double gap_ = 0;  // seconds between taps, from the script
    bool touching_ = false;
    double nextTap_ = 0;
    int lastSide_ = -1;
};

// A runner's line of the result.
inline LaneResult ReportLane(const RunnerModel& c, bool isPlayer) {
    LaneResult l;
    l.isPlayer = isPlayer;
    l.place = c.resultNum;
    l.raceTime = c.raceTime;
    l.statMaxSpeed = c.maxSpeed;
    l.statAcceleration = c.acceleration;
    l.statDeceleration = c.deceleration;
    l.statHp = c.Hp;
    return l;
}

// FNV-1a over 32-bit words: cheap enough to run on every step.
struct RaceHash {
    std::uint64_t value = 1469598103934665603ull;
    void Mix(float x) {
        value ^= std::bit_cast<std::uint32_t>(x);
        value *= 1099511628211ull;
    }
};

}  // namespace headless_race
