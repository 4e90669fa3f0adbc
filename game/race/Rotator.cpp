/*
 * Scales the turn by frame time, so its speed doesn't depend on frame rate.
 */
#include "game/race/Rotator.h"

#include "engine/World.h"

void Rotator::Start() {
    myTransform = &transform();
}

void Rotator::Update() {
    if (!myTransform) return;
    myTransform->Rotate(eulersPerSecond * world().time().deltaTime);
}
