#pragma once
// The base of the screen controllers that open dialogs living in their own scene: the dialog
// scene is loaded on top of the screen, shown, and unloaded again once it has faded out. The
// callbacks passed with each request are queued, so the n-th dialog scene loaded is paired with
// the n-th set of callbacks and is the n-th to be unloaded.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Scene.h"

namespace engine {
class CanvasGroup;
class GraphicRaycaster;
}  // namespace engine

// Destroys a screen controller's object while the app is still launching (or has no
// application manager); true when it did.
bool DestroyIfLaunching(engine::Behaviour& screen);

class ControllerBase : public engine::Behaviour {
  public:
    static constexpr float TimeForHideAtUI = 0.4f;

    // Scene values.
    engine::GraphicRaycaster* graphicRaycaster = nullptr;
    std::vector<engine::CanvasGroup*> canvGpsHideAtUIOverlay;

    // Run-time.
    int idTweenCommon = 0;
    int idTweenCommon2 = 0;
    std::vector<engine::Scene*> listSceneDialog;
    std::deque<std::function<void()>> listCallbackShown;
    std::deque<std::function<void()>> listCallbackStartHidden;
    std::deque<std::function<void()>> listCallbackHidden;

    void LoadDialogScene(const std::string& sceneName, std::function<void()> callbackShown,
                         std::function<void()> callbackStartHidden,
                         std::function<void()> callbackHidden);
    void SetUIRaycasterOnOff(bool isOn);
    void ShowOrHideObjectsAtUIOverlay(bool isShow);
    void OnLoadSceneAdditiveCallback(engine::Scene& scene, engine::LoadSceneMode mode);
    void CallbackDialogShown();
    void CallbackDialogStartHidden();
    void CallbackDialogHidden();
    virtual void EndLoadScene();

  protected:
    // Derived screens call these first. After Awake, a screen whose object is going away
    // (gameObject().destroyPending(): no manager yet, or still in the launch) does nothing more.
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    static void PopAndInvoke(std::deque<std::function<void()>>& queue);
    bool IsLoaded(const engine::Scene* scene) const;
    int sceneLoadedHandler_ = 0;
    int pendingDialogLoads_ = 0;
    std::vector<int> overlayTweens_;
};
