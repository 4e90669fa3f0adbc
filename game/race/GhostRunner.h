#pragma once
// The ghost of the player's best run of a level in time attack: a translucent runner in the
// player's lane that replays where that run was on each fixed step since the start signal. It
// is only a picture: it has no runner model, no collider (so the finish never gives it a place)
// and draws nothing from the race's random sources, so the race and its result are the same
// with it or without it. A setting switches it off.
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "game/race/RaceStats.h"

namespace engine {
class Animator;
class Prefs;
}  // namespace engine
struct RunnerModel;
struct RaceReplay;

namespace ghost_setting {
// Plain store key: 1 when the player has switched the ghost off (absent: on).
inline constexpr const char* KeyGhostOff = "GhostOff";
bool IsOn(const engine::Prefs& prefs);
void Set(engine::Prefs& prefs, bool on);
}  // namespace ghost_setting

class GhostRunner : public engine::Behaviour {
  public:
    static constexpr float kOpacity = 0.35f;

    // The ghost of `best` (a replay of the same level) for the runner `pace` starting at
    // `start`; none when the replay cannot be run.
    static GhostRunner* Create(engine::World& w, const RaceReplay& best, const RunnerModel* pace,
                               engine::Vec3 start);

    std::vector<RaceSample> samples;    // the best run, one per fixed step from the start
    const RunnerModel* pace = nullptr;  // starts when this runner starts
    engine::Vec3 start{};
    engine::Animator* animator = nullptr;
    long steps = 0;  // fixed steps since the start signal

    // Distance from the start line after `steps` fixed steps (coasting on past the line).
    float DistanceAt(long stepCount) const;

  protected:
    void FixedUpdate() override;
};
