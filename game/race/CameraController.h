#pragma once
// The race's orbiting follow camera: on every fixed step it moves to a point on a circle of
// `radius` round its target (at `azimuth`, height `cameraY`) and turns towards the target,
// either at once or smoothed with factors that grow with the game's running time. Once the
// camera's X passes the `transformMaxX` marker it freezes where it is.
#include "engine/Behaviour.h"

class CameraController : public engine::Behaviour {
  public:
    engine::Transform* targetTransform = nullptr;
    float radius = 7.0f;
    float azimuth = 120.0f;
    float elevation = 20.0f;
    float cameraY = 2.4f;
    bool isLookTarget = true;
    bool isLookLerp = false;
    float lookLerpSpeed = 1.0f;
    engine::Vec3 targetAdjust{0, 0.8f, 0};
    bool isPositionLerp = false;
    float positionLerpSpeed = 1.0f;
    bool isLockAzimuth = false;
    engine::Transform* transformMaxX = nullptr;
    engine::Transform* myTransform = nullptr;

    // One step of the camera (what FixedUpdate runs), for callers that drive it by hand.
    void Step();

  protected:
    void Awake() override;
    void FixedUpdate() override;

  private:
    bool PastMaxX() const;
};
