#pragma once
// The open and close animation of an in-screen dialog panel, driven by its animator's boolean
// "flagOpen" (as DialogScript sets it): opening shows the body and pops it up from 80 % with a
// small overshoot while the dimmer fades in; closing fades both out and then hides the body.
// Real time, so a paused game still animates its dialogs.
#include "engine/Behaviour.h"

namespace engine {
class Animator;
class CanvasGroup;
}  // namespace engine

class PopupPanel : public engine::Behaviour {
  public:
    engine::Animator* animator = nullptr;
    engine::CanvasGroup* group = nullptr;  // the whole dialog (dimmer and body)
    engine::GameObject* body = nullptr;    // scaled while popping up
    float openSeconds = 0.25f;
    float closeSeconds = 0.2f;

    bool isShown() const { return shown_; }

  protected:
    void Start() override;
    void Update() override;

  private:
    void Apply();
    bool shown_ = false;
    float t_ = 0;  // 0 closed .. 1 open
};
