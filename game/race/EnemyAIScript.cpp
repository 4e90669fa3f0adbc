#include "game/race/EnemyAIScript.h"

#include <string>

#include "engine/World.h"
#include "game/race/CharaController.h"

EnemyParameterBand EnemyParameterBand::ForLevel(int n) {
    // Level 4 is a touch harder than its number says.
    const float L = n == 4 ? 4.2f : static_cast<float>(n);
    if (n <= 4) return {0.05f, 0.15f, 0.12f * L, 0.17f * L, 0.12f * L, 0.17f * L};
    if (n == 5) return {0.10f, 0.15f, 0.13f * L, 0.17f * L, 0.13f * L, 0.17f * L};
    return {0.10f, 0.14f, 0.159f * L, 0.164f * L, 0.16f * L, 0.165f * L};
}

CharaController* EnemyAIScript::controller() {
    if (!charaController) charaController = gameObject().GetComponent<CharaController>();
    return charaController;
}

void EnemyAIScript::Start() {
    if (auto* c = controller()) c->isPlayer = false;
}

void EnemyAIScript::SetGameLevel(int /*n*/) {
    // Every level uses the same rhythm choice; the level shows in the statistics instead.
    tapFrameNum = world().random().Range(1, 3);
    Log("tapFrameNum : " + std::to_string(tapFrameNum));
}

void EnemyAIScript::FixedUpdate() {
    CharaController* c = controller();
    if (!c || !c->isStarted) return;
    ++frameCount;
    if (tapFrameNum <= 0 || frameCount % tapFrameNum != 0) return;
    engine::Random& rnd = world().random();
    // A slightly ragged start: about 30 % of the due taps in the first 29 steps are skipped.
    if (frameCount < 30 && rnd.Value() < 0.3f) return;
    c->ButtonTapSuccese();
    if (frameCount > 200 && rnd.Value() < 0.5f) c->ButtonTapSuccese();
}
