#pragma once
// A headless race on the rules alone: four runners (RunnerModel) on a straight course, the
// three computer tappers (EnemyTapper) and the scripted human through the tap rules (TapInput),
// with the ready sequence, the false-start lock and the finish line, on the engine's frame clock
// (engine::Time). There is no World and nothing is drawn; nothing is allocated once the race
// runs. For a seed it runs the same race as WorldRaceSimulator, step for step. Balance checks
// and the benchmarks stand on it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/Random.h"
#include "engine/Time.h"
#include "game/race/EnemyRules.h"
#include "game/race/HeadlessRace.h"
#include "game/race/RaceSetup.h"
#include "game/race/RaceStats.h"
#include "game/race/RunnerModel.h"
#include "game/race/StartSequence.h"
#include "game/race/TapInput.h"

class RaceSimulator {
  public:
    explicit RaceSimulator(const RaceSetup& setup);

    // Sets the race up and runs it to the end.
    RaceResult Run();

    // Collects the human's race for the result's Stats view while it runs (call before Run).
    void CollectStats(RaceStats* stats) { stats_ = stats; }

    // Step by step, for tests and measurements.
    void Build();
    bool StepFrame();  // false once the race is over (or cut off)
    bool started() const { return raceStarted_; }
    bool done() const;
    RaceResult Result() const;

    const RunnerModel& runner(int lane) const { return runners_[Lane(lane)]; }
    float position(int lane) const { return runners_[Lane(lane)].x; }
    const TapInput* input() const { return playerLane_ >= 0 ? &input_ : nullptr; }
    int playerLane() const { return playerLane_; }
    long fixedSteps() const { return stepsSinceStart_; }

  private:
    struct Runner final : RunnerModel {
        float x = 0;  // distance down the track
        void ButtonTapSuccese() override { TapSuccess(engine::Time::kFixedDeltaTime); }
        void ButtonTapMiss() override { TapMiss(engine::Time::kFixedDeltaTime); }
    };
    // The false-start lock: waiting for the end of a frame with the start signal given, then
    // for one second of game time.
    enum class Lock { None, UntilStarted, OneSecond };

    static std::size_t Lane(int lane) { return static_cast<std::size_t>(lane); }
    void RunFrame();
    void FixedStep();
    void InputFrame();
    void HumanTaps();
    void ScreenTaps();
    void Checkstart();
    void CountTap(bool success);
    void ResumeWaits();
    void EndOfFrame();
    // The replay's next frame: its game time, its touches and its keys; false once it has no
    // more frames.
    bool ReplayFrame();

    RaceSetup setup_;
    engine::Time clock_;
    engine::Random rnd_;  // the race's random source, as the World's is
    std::array<Runner, 4> runners_{};
    std::array<EnemyTapper, 4> tappers_{};
    std::array<float, 4> tapGain_{};  // what a tap adds, per lane
    int playerLane_ = -1;
    TapInput input_;
    headless_race::ScriptedHuman human_;
    std::array<bool, 2> keysQueued_{};           // A and D, read at the next frame
    std::array<bool, 2> keysPressed_{};          // this frame
    std::array<std::uint8_t, 32> touchQueue_{};  // sides touched since the last frame
    std::size_t touches_ = 0;

    StartSequence sequence_;
    Lock lock_ = Lock::None;
    double lockUntil_ = 0;
    long lockFrame_ = 0;

    const RaceReplay* replay_ = nullptr;
    std::size_t replayRun_ = 0;      // the frame run the next frame comes from
    std::uint32_t replayInRun_ = 0;  // frames of that run already played
    std::size_t replayTap_ = 0;      // the next tap
    std::uint32_t replayFrame_ = 0;  // frames played after the first
    bool replayOver_ = false;
    bool replayMismatch_ = false;
    double startClock_ = 0;
    RaceStats* stats_ = nullptr;
    double firstTouch_ = -1;  // game time of the first judged touch

    bool built_ = false;
    bool raceStarted_ = false;
    int resultNum_ = 1;
    long stepsSinceStart_ = 0;
    long frames_ = 0;
    int maxCombo_ = 0;
    headless_race::RaceHash hash_;
};
