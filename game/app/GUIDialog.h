#pragma once
// A small help or message popup built from a template. Its own animator's "FadeIn" and its
// frame's "ScaleUp" drive the look: the dialog fades, the frame grows; at the end of the fade-out
// the dialog switches itself off (and a built help dialog goes away).
#include <functional>
#include <string>

#include "engine/Behaviour.h"

namespace engine {
class Animator;
class GameObject;
class Text;
}  // namespace engine

class GUIDialog : public engine::Behaviour {
  public:
    // Scene values.
    engine::GameObject* imageDialogFrame = nullptr;  // carries the "ScaleUp" animator
    engine::Text* textMessage = nullptr;
    engine::Text* textLevel = nullptr;
    // Seconds of the fade and the frame's scale animation.
    float fadeSeconds = 0.3f;

    // Run-time.
    std::function<void()> confirmEvent;

    void ShowDialog();
    void SetMessageText(const std::string& msg);
    void SetConfirmEvent(std::function<void()> action);
    void CloseConfirmDialogYes();
    void CloseDialog();
    void CloseDialogDontDestroy();
    void EndFadeOutAnimation();
    void SetTextLevel(int level);

  protected:
    void Awake() override;
    void Update() override;

  private:
    engine::Animator* OwnAnimator();
    engine::Animator* FrameAnimator() const;
    bool fadingOut_ = false;
};
