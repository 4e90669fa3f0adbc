/*
 * Sets up a runner's statistics, puts it in motion at the start signal and scales its speed for a
 * slider. The statistics have to be in place before the first FixedStep, which reads them.
 */
#include "game/race/RunnerModel.h"

#include "engine/Random.h"
#include "game/race/EnemyRules.h"

void RunnerModel::SetPlayerParameter(int p0, int p1, int p2, int p3) {
    maxSpeed = static_cast<float>(p0) / 100.0f;
    // FillStamina is not called here, unlike in DrawEnemyParameter, so stamina needs filling
    // separately.
    maxSpeedPlus = (static_cast<float>(p0) * 0.2f) / 100.0f;
    acceleration = static_cast<float>(p1) / 100.0f;
    deceleration = static_cast<float>(p2) / 100.0f;
    Hp = static_cast<float>(p3) / 100.0f;
}

void RunnerModel::DrawEnemyParameter(const EnemyParameterBand& band, engine::Random& rnd) {
    // One shared offset, then one share per statistic, in this order.
    const float b = rnd.Range(band.offsetMin, band.offsetMax);
    maxSpeed = b + rnd.Range(band.speedShareMin, band.speedShareMax);
    acceleration = b + rnd.Range(band.shareMin, band.shareMax);
    deceleration = b + rnd.Range(band.shareMin, band.shareMax);
    Hp = b + rnd.Range(band.shareMin, band.shareMax);
    FillStamina();
}

void RunnerModel::StartRunning(float now) {
    mySpeed = startValue + 1.3f * static_cast<float>(minSpeed);
    isStarted = true;
    startTime = now;
}

float RunnerModel::GetSpeedSliderValue() const {
    // With p0 = 100 and a full combo bonus the cap is 12.2, giving (12.2 - 5) / 7.2 = 1.
    return (mySpeed - static_cast<float>(minSpeed)) / ((maxSpeed + maxSpeedPlus) * 6.0f);
}
