#pragma once
// The race camera as the race controller drives it: its azimuth turns after the start and it
// stops looking at its target when the player finishes.
#if __has_include("game/race/CameraController.h")
#include "game/race/CameraController.h"
#else
#include "engine/Behaviour.h"
class CameraController : public engine::Behaviour {
  public:
    float azimuth = 0;
    bool isLookTarget = true;
};
#endif
