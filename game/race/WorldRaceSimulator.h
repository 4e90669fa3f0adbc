#pragma once
// The headless race built from the race scene's own behaviours: a World with four runners
// (CharaController), the three computer tappers (EnemyAIScript) and the human's tap input
// (PlayerInputScript) fed by the scripted human, the ready sequence as a routine and the finish
// line. Nothing is drawn. It runs the same race as RaceSimulator, step for step, which is what
// shows that the behaviours wire the rules as the simulator does; it also has the race scene's
// trigger finish and animators.
#include <array>
#include <memory>

#include "game/race/RaceSetup.h"

namespace engine {
class World;
}
class CharaController;
class PlayerInputScript;

struct WorldRaceOptions {
    bool animators = false;  // give the runners animators (nothing in the race reads them)
    // true: the finish is a trigger box entered by the runners' boxes, as in the race scene;
    // false: positions are compared after each step (same places, less to walk per step).
    bool finishTrigger = false;
};

class WorldRaceSimulator {
  public:
    explicit WorldRaceSimulator(const RaceSetup& setup, WorldRaceOptions options = {});
    ~WorldRaceSimulator();
    WorldRaceSimulator(const WorldRaceSimulator&) = delete;
    WorldRaceSimulator& operator=(const WorldRaceSimulator&) = delete;

    // Builds the world and runs the race to the end.
    RaceResult Run();

    // Step by step, for measurements.
    void Build();
    bool StepFrame();  // false once the race is over (or cut off)
    bool started() const;
    bool done() const;
    RaceResult Result() const;

    engine::World& world() { return *world_; }
    CharaController* runner(int lane) const { return runners_[static_cast<std::size_t>(lane)]; }
    PlayerInputScript* input() const { return input_; }
    int playerLane() const { return playerLane_; }
    long fixedSteps() const;

  private:
    struct Parts;
    RaceSetup setup_;
    WorldRaceOptions options_;
    std::unique_ptr<engine::World> world_;
    std::array<CharaController*, 4> runners_{};
    PlayerInputScript* input_ = nullptr;
    std::unique_ptr<Parts> parts_;  // pointers to behaviours owned by the world
    int playerLane_ = -1;
    long frames_ = 0;
};
