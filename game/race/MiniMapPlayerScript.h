#pragma once
// A 3D mini-map marker: every frame it takes its target's X until it reaches the goal marker's
// X, then stays there for good (the target is let go).
#include "engine/Behaviour.h"

class MiniMapPlayerScript : public engine::Behaviour {
  public:
    engine::Transform* targetTransform = nullptr;
    engine::Transform* goalTransform = nullptr;
    engine::Transform* myTransform = nullptr;

  protected:
    void Awake() override;
    void Update() override;
};
