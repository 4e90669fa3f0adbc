#pragma once
// The finish line: a trigger volume across the track that hands out places in order of arrival.
#include "engine/Behaviour.h"

class GoalColliderScript : public engine::Behaviour {
  public:
    int resultNum = 1;

  protected:
    void OnTriggerEnter(engine::Collider& other) override;
};
