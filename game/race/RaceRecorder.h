#pragma once
// Records the race scene's race as a RaceReplay: the set-up and the clock when the level is
// chosen, then every frame's game time and every tap of the human that reaches the tap rules,
// until the last runner has finished.
#include <array>
#include <cstdint>

#include "engine/Time.h"
#include "game/race/RaceReplay.h"

class RaceRecorder {
  public:
    // The level was chosen in the frame `clock` stands in; the runners are set up.
    void Begin(const engine::Time& clock, std::uint64_t seed, int level, int character,
               const std::array<int, 4>& parameter, int lane);
    // Once a frame (the race scene's Update); later calls in the same frame do nothing.
    void Frame(const engine::Time& clock);
    // A tap that reaches the tap rules: on screen (judged before the frame's fixed steps) or a
    // key (after them).
    void Tap(const engine::Time& clock, int side, bool key);
    // Every runner has finished; the human's time and place.
    void Finish(float time, int place);

    bool recording() const { return recording_; }
    // A whole race that fits in a replay file.
    bool complete() const { return finished_ && !overflow_; }
    const RaceReplay& replay() const { return replay_; }

  private:
    RaceReplay replay_;
    long firstFrame_ = 0;
    long lastFrame_ = 0;
    bool recording_ = false;
    bool finished_ = false;
    bool overflow_ = false;
};
