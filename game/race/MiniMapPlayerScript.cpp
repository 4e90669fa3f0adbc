/*
 * Copies the target's X to the marker and leaves the marker's Y and Z alone.
 */
#include "game/race/MiniMapPlayerScript.h"

void MiniMapPlayerScript::Awake() {
    myTransform = &transform();
}

void MiniMapPlayerScript::Update() {
    if (!targetTransform || !goalTransform) return;
    if (!myTransform) myTransform = &transform();
    engine::Vec3 p = myTransform->position();
    const float goalX = goalTransform->position().x;
    if (p.x < goalX) {
        p.x = targetTransform->position().x;
    } else {
        // The last copied X may lie beyond the goal, so it is pulled back.
        p.x = goalX;
        targetTransform = nullptr;
    }
    myTransform->SetPosition(p);
}
