#pragma once
// An animated panel inside a screen (daily bonus, race start texts, waiting for an opponent),
// opened and closed through its animator's "flagOpen".
#include "engine/Behaviour.h"
#include "engine/Event.h"

namespace engine {
class Animator;
class CanvasGroup;
}  // namespace engine

class DialogScript : public engine::Behaviour {
  public:
    // Scene values.
    engine::Animator* dialogAnimator = nullptr;
    engine::Event<> DialogOpenEvent;
    engine::Event<> DialogCloseEvent;

    // Run-time.
    bool isOpened = false;

    void OpenDialog();
    void CloseDialog();
    void CloseDialogFadeOutOnly();

  private:
    engine::Routine FadeOut(engine::CanvasGroup* group);
    void EnableAnimator();
    int fadeRoutine_ = 0;
};
