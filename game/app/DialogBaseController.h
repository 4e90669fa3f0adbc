#pragma once
// The controller of a dialog that lives in its own scene (the ranking dialog): it dims the
// screen, fades its body in, reports shown, and on close reports start-hidden, fades out and
// reports hidden, which lets the screen unload the scene. All of it on real time.
#include <functional>

#include "engine/Behaviour.h"

namespace engine {
class Animator;
class CanvasGroup;
class GameObject;
class GraphicRaycaster;
}  // namespace engine

class DialogBaseController : public engine::Behaviour {
  public:
    // Scene values.
    engine::CanvasGroup* canvGpBG = nullptr;
    engine::CanvasGroup* canvGpDialogBase = nullptr;  // optional
    engine::GameObject* objDialogBase = nullptr;      // used when there is no body group
    engine::GraphicRaycaster* graphicRaycaster = nullptr;
    engine::Animator* animatorPopup = nullptr;  // optional; states "Open" and "Close"
    float timeEndShown = 0.35f;
    float timeShowBG = 0.2f;
    float timeShowDialog = 0.25f;
    float timeShowDialogDelay = 0.05f;
    float timeHideDialog = 0.25f;
    float timeHideBG = 0.2f;
    float timeHideBGDelay = 0.05f;

    // Run-time.
    std::function<void()> callbackShown;
    std::function<void()> callbackStartHidden;
    std::function<void()> callbackHidden;
    bool isStarted = false;
    bool isDisabled = false;

    void ShowDialog(std::function<void()> callbackShown, std::function<void()> callbackStartHidden,
                    std::function<void()> callbackHidden);
    void HideDialog();
    void HideDialogNoFadeOut();
    void HideDialogNoAnimeWithDelay(float delay);
    void SetUIRaycasterOnOff(bool isOn);

    // Derived dialogs call the base version first, then do their own work.
    virtual void DoStartDialog();
    virtual void Draw();
    virtual void DoDialogShown();

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void Show();
    void ShownStep();
    void DeactivateAll();
    // What every way of hiding starts with: no pending fades, no input, the start-hidden call.
    void BeginHide();
    void Track(int id) { tweens_.push_back(id); }
    void CancelAll();
    std::vector<int> tweens_;
};
