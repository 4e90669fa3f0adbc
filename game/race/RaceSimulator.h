#pragma once
// A headless race: a World with four runners on four lanes, the three computer tappers, a
// scripted human tapper, the ready countdown and the start signal, and a finish line that hands
// out places in order of arrival. Nothing is drawn. The same seed gives the same race, step for
// step; balance checks, the headless player and the benchmarks stand on it.
#include <array>
#include <cstdint>
#include <memory>

namespace engine {
class World;
}
class CharaController;
class PlayerInputScript;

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
    bool animators = false;    // give the runners animators (nothing in the race reads them)
    // true: the finish is a trigger box entered by the runners' boxes, as in the race scene;
    // false: the simulator compares positions itself (same places, less to walk per step).
    bool finishTrigger = false;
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
};

class RaceSimulator {
  public:
    explicit RaceSimulator(const RaceSetup& setup);
    ~RaceSimulator();
    RaceSimulator(const RaceSimulator&) = delete;
    RaceSimulator& operator=(const RaceSimulator&) = delete;

    // Builds the world and runs the race to the end.
    RaceResult Run();

    // Step by step, for the headless player and for measurements.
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
    std::unique_ptr<engine::World> world_;
    std::array<CharaController*, 4> runners_{};
    PlayerInputScript* input_ = nullptr;
    std::unique_ptr<Parts> parts_;  // pointers to behaviours owned by the world
    int playerLane_ = -1;
    long frames_ = 0;
};
