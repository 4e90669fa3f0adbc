/*
 * Taps for a computer runner: Start marks it as not the player, and each fixed step turns the
 * rhythm's answer into that many ButtonTapSuccese calls.
 */
#include "game/race/EnemyAIScript.h"

#include <string>

#include "engine/World.h"
#include "game/race/CharaController.h"

CharaController* EnemyAIScript::controller() {
    // Looked up on first use and kept, so callers may come before Start.
    if (!charaController) charaController = gameObject().GetComponent<CharaController>();
    return charaController;
}

void EnemyAIScript::Start() {
    if (auto* c = controller()) c->isPlayer = false;
}

void EnemyAIScript::SetGameLevel(int /*n*/) {
    // The level shows in the statistics, not in the rhythm.
    if (CharaController* c = controller()) DrawRhythm(c->random());
    Log("tapFrameNum : " + std::to_string(tapFrameNum));
}

void EnemyAIScript::FixedUpdate() {
    CharaController* c = controller();
    if (!c) return;
    for (int n = TapsThisStep(*c, c->random()); n > 0; --n) c->ButtonTapSuccese();
}
