#include "game/race/FastestRun.h"

#include <cmath>

#include "engine/Time.h"
#include "game/race/RunnerModel.h"
#include "game/race/TrackScenery.h"

namespace {
// Combo count at which the combo rate reaches 1 (0.009 per tap), and a little more.
constexpr int kFullCombo = 200;
// The runner's collider meets the finish trigger a little before its centre reaches the line;
// one unit is more than both half depths together.
constexpr float kFinishReach = 1.0f;
constexpr int kMaxTapsPerStep = 1000;
constexpr float kTimeLimit = 60.0f;

// The human's runner, tapped through the model's own tap rule.
struct TappedRunner final : RunnerModel {
    void ButtonTapSuccese() override { TapSuccess(engine::Time::kFixedDeltaTime); }
    void ButtonTapMiss() override { TapMiss(engine::Time::kFixedDeltaTime); }
};
}  // namespace

float FastestRaceSeconds() {
    const float df = engine::Time::kFixedDeltaTime;
    TappedRunner runner;
    runner.isPlayer = true;
    runner.SetPlayerParameter(100, 100, 100, 100);
    runner.FillStamina();
    runner.StartRunning(0.0f);
    const float cap =
        (runner.maxSpeedPlus + runner.maxSpeed) * 6.0f + static_cast<float>(runner.minSpeed);
    const float line = TrackScenery::kFinishX - TrackScenery::kStartX - kFinishReach;
    float x = 0;
    for (long step = 1; static_cast<float>(step) * df < kTimeLimit; ++step) {
        for (int i = 0; i < kMaxTapsPerStep && runner.mySpeed < cap; ++i) runner.ButtonTapSuccese();
        x += runner.FixedStep(df, static_cast<float>(step) * df, kFullCombo);
        if (x >= line) return runner.raceTime;
    }
    return kTimeLimit;
}

int FastestRaceMilliseconds() {
    const float ms = std::floor(FastestRaceSeconds() * 1000.0f);
    return static_cast<int>(ms) - static_cast<int>(engine::Time::kFixedDeltaTime * 1000.0f);
}
