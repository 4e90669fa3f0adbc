#pragma once
// The runner model on its own: four statistics, stamina, speed, what a tap does, and one fixed
// step of the run. It knows nothing of the world: time and the step length are handed in. The
// race scene's CharaController and the headless race simulator both run on it, so a rule lives
// here once.
#include <algorithm>

#include "engine/Unpredictable.h"
#include "game/race/TapTarget.h"

namespace engine {
class Random;
}
struct EnemyParameterBand;

struct RunnerModel : TapTarget {
    float maxSpeed = 0;
    float maxSpeedPlus = 0;
    float acceleration = 0;
    float deceleration = 0;
    float Hp = 0;
    int minSpeed = 5;
    float mySpeed = 0;
    float maxHp = 0;
    bool isTired = false;
    float tiredValue = 0;
    float raceTime = 0;
    bool isStarted = false;
    bool isGoal = false;
    int resultNum = 0;
    bool stopflag = false;
    float fComboBonusAlphaRate = 0;

    // The statistics from four values (20 to 100) in MaxSpeed, Accele, Brake, HP order.
    void SetPlayerParameter(int p0, int p1, int p2, int p3);
    // A computer runner's statistics drawn from its level's band (five draws, in this order).
    void DrawEnemyParameter(const EnemyParameterBand& band, engine::Random& rnd);
    // Full stamina for the statistics, as the runner has at the start of a race.
    void FillStamina() { myHp = maxHp = Hp * 100.0f; }

    // The start signal at game time `now`.
    void StartRunning(float now);
    // The speed a successful tap adds in a fixed step of df.
    float TapGain(float df) const { return df * (acceleration / 5.0f + 2.5f) * 3.0f; }
    // A judged tap; df is the fixed step.
    void TapSuccess(float df) {
        if (!isStarted || isGoal) return;
        mySpeed += TapGain(df);
    }
    // n successful taps in one step (0 to 2), each adding `gain` (TapGain of the step), for
    // the computer's tapper. Its second tap is a coin flip, so this adds the gain times 0 or 1
    // instead of branching on n: a wrongly guessed branch on every step costs more than the
    // taps. The sums are exactly those of n calls of TapSuccess (a speed is never -0, the one
    // value adding 0 would change).
    void TapSuccesses(int n, float gain) {
        const int counted = isStarted && !isGoal ? n : 0;
        mySpeed += gain * static_cast<float>(engine::Unpredictable(counted >= 1));
        mySpeed += gain * static_cast<float>(engine::Unpredictable(counted >= 2));
    }
    void TapMiss(float df) {
        if (!isStarted || isGoal) return;
        mySpeed -= 10.0f * df;
    }
    void Finish(int result) {
        resultNum = result;
        isGoal = true;
    }

    // The stamina and speed halves of a running step, in the order the fixed step runs them.
    // combo is the human's current combo (0 for a computer runner).
    // (These run every fixed step of every runner, so they live here to be inlined.)
    void CalculateHp(float dt) {
        const float v = mySpeed;
        const float floor = static_cast<float>(minSpeed);
        myHp += dt * (v * (v - 0.88f * floor) * -3.5f / 30.0f);
        if (myHp < 0) isTired = true;
        if (isTired) {
            // Tired for the rest of the race: no stamina, and the extra slow-down builds up
            // over 1 s.
            myHp = 0;
            tiredValue = std::min(tiredValue + 2.0f * dt, 2.0f);
        }
    }
    void CalculateMySpeed(float dt, int combo) {
        const float r = std::min(static_cast<float>(combo) * 0.009f, 1.0f);
        fComboBonusAlphaRate = r;
        const float floor = static_cast<float>(minSpeed);
        const float cap = (r * maxSpeedPlus + maxSpeed) * 6.0f + floor;
        mySpeed = std::min(mySpeed, cap);
        if (mySpeed > floor)
            mySpeed -= (2.0f - deceleration + tiredValue) * dt;
        else
            mySpeed = floor;
    }
    // One fixed step at game time `now`; returns how far the runner moves along the track.
    // Past the line the runner coasts at its finishing speed with stamina, speed and clock
    // as they were; stopped or not yet started it stands.
    float FixedStep(float df, float now, int combo) {
        if (!isStarted || stopflag) return 0;
        if (!isGoal) {
            CalculateHp(df);
            CalculateMySpeed(df, combo);
            raceTime = now - startTime;
        }
        return mySpeed * df;
    }

    float GetSpeedSliderValue() const;
    float GetHpSliderValue() const { return myHp / maxHp; }
};
