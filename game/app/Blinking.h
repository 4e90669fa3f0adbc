#pragma once
// A looping fade of a panel's opacity group, back and forth while the panel is enabled.
#include "engine/Behaviour.h"

namespace engine {
class CanvasGroup;
}

class Blinking : public engine::Behaviour {
  public:
    float fromAlpha = 1;
    float toAlpha = 0;
    float during = 1;

    // Run-time.
    engine::CanvasGroup* canv = nullptr;
    int animeID = 0;

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void StartLoop();
};
