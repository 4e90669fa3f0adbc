/*
 * Gives the statistic ranges for a level and draws the tapping rhythm.
 */
#include "game/race/EnemyRules.h"

EnemyParameterBand EnemyParameterBand::ForLevel(int n) {
    // Level 4 is a touch harder than its number says.
    const float L = n == 4 ? 4.2f : static_cast<float>(n);
    // At level 4, L is 4.2, so speedShareMin is 0.12 * 4.2 = 0.504.
    if (n <= 4) return {0.05f, 0.15f, 0.12f * L, 0.17f * L, 0.12f * L, 0.17f * L};
    if (n == 5) return {0.10f, 0.15f, 0.13f * L, 0.17f * L, 0.13f * L, 0.17f * L};
    return {0.10f, 0.14f, 0.159f * L, 0.164f * L, 0.16f * L, 0.165f * L};
}

void EnemyTapper::DrawRhythm(engine::Random& rnd) {
    tapFrameNum = rnd.Range(1, 3);
}
