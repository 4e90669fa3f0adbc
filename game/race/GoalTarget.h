#pragma once
// What the finish line calls on a runner that is not a single-player runner (the networked
// runner implements it).
#include "engine/Behaviour.h"

class GoalTarget : public engine::Behaviour {
  public:
    virtual void Goal(int result) = 0;
};
