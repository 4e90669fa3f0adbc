#pragma once
// Spins its object by `eulersPerSecond` (Euler angles about its own axes) every frame.
#include "engine/Behaviour.h"

class Rotator : public engine::Behaviour {
  public:
    engine::Vec3 eulersPerSecond{0, 0, 1};
    engine::Transform* myTransform = nullptr;

  protected:
    void Start() override;
    void Update() override;
};
