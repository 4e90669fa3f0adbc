/*
 * Places the camera from its angles and then aims it, both within Step. The X limit is tested
 * again between the two, so a move that crosses it also skips the turn of that same step.
 */
#include "game/race/CameraController.h"

#include <cmath>

void CameraController::Awake() {
    myTransform = &transform();
}

void CameraController::FixedUpdate() {
    Step();
}

// Without a marker there is no limit and the camera never freezes.
bool CameraController::PastMaxX() const {
    return transformMaxX && myTransform->position().x > transformMaxX->position().x;
}

void CameraController::Step() {
    if (!targetTransform) return;
    if (!myTransform) myTransform = &transform();
    const float now = Now();
    const engine::Vec3 target = targetTransform->position();

    if (!PastMaxX()) {
        if (isLockAzimuth) {
            // The lock overwrites the fields themselves, so the last azimuth and height remain
            // when it is switched off.
            azimuth = targetTransform->rotation().Yaw() + 90.0f;
            cameraY = target.y + 0.8f;
        }
        const float az = azimuth * engine::kDeg2Rad;
        const float el = elevation * engine::kDeg2Rad;
        const engine::Vec3 desired{target.x + radius * std::sin(az) * std::cos(el), cameraY,
                                   target.z + radius * std::cos(az)};
        // With a speed of 0.5 the factor is 0.25 after half a second and 1 from two seconds on.
        if (isPositionLerp)
            myTransform->SetPosition(engine::Lerp(myTransform->position(), desired,
                                                  engine::Clamp01(now * positionLerpSpeed)));
        else
            myTransform->SetPosition(desired);
    }

    if (!isLookTarget || PastMaxX()) return;
    const engine::Vec3 look = target + targetAdjust;
    if (!isLookLerp) {
        myTransform->LookAt(look);
        return;
    }
    const engine::Vec3 d = look - myTransform->position();
    // A camera sitting on the look point has no direction to turn to, so it keeps its rotation.
    if (d.Length() < 1e-6f) return;
    const engine::Quat to = engine::Quat::LookRotation(d);
    myTransform->SetRotation(
        engine::Nlerp(myTransform->rotation(), to, std::min(now * lookLerpSpeed, 1.0f)));
}
