#pragma once
// The computer runners' rules without the world: the uniform ranges their statistics are drawn
// from at each level, and their tapper, a fixed rhythm of fixed steps with a few skipped taps
// right after the start and occasional double taps late in the race. EnemyAIScript and the
// headless race simulator both run on these.

#include "engine/Random.h"
#include "engine/Unpredictable.h"
#include "game/race/RunnerModel.h"

// The ranges at level n: one shared offset plus one share per statistic (the top-speed share has
// its own range at the final level).
struct EnemyParameterBand {
    float offsetMin, offsetMax;
    float speedShareMin, speedShareMax;
    float shareMin, shareMax;  // acceleration, deceleration and Hp

    static EnemyParameterBand ForLevel(int n);
};

struct EnemyTapper {
    int tapFrameNum = 5;
    int frameCount = 0;

    // Every level uses the same rhythm choice: a tap every step or every second step.
    void DrawRhythm(engine::Random& rnd);
    // One fixed step of the tapper: how many successful taps its runner makes in it (0, 1 or
    // 2), after the step's draws. Nothing happens before the runner has started.
    int TapsThisStep(const RunnerModel& runner, engine::Random& rnd) {
        if (!runner.isStarted) return 0;
        ++frameCount;
        if (tapFrameNum <= 0 || frameCount % tapFrameNum != 0) return 0;
        // A slightly ragged start: about 30 % of the due taps in the first 29 steps are
        // skipped.
        if (frameCount < 30 && rnd.Value() < 0.3f) return 0;
        if (frameCount <= 200) return 1;
        // Late in the race, a second tap on a coin flip.
        return 1 + static_cast<int>(engine::Unpredictable(rnd.Value() < 0.5f));
    }
};
