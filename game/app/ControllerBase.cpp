/*
 * Opens dialogs that live in scenes of their own and relays their progress to whoever asked for
 * them. A request queues its three callbacks, blocks the screen's input and loads the scene; the
 * scene-loaded handler finds the dialog controller and gives it guarded steps to report through.
 * Those steps pop one callback from their queue, and the hidden step also unloads the oldest
 * dialog scene. Queues and scene list are matched by order alone, so dialogs have to report in the
 * order they were loaded.
 */
#include "game/app/ControllerBase.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/DialogBaseController.h"

// The manager is tested first because the phase only matters once one exists. A true result does
// not stop the caller, which has to return by itself.
bool DestroyIfLaunching(engine::Behaviour& screen) {
    // A screen loaded together with the bootstrap scene in development never runs.
    if (!AppManager::Instance) {
        screen.world().Destroy(&screen.gameObject());
        return true;
    }
    if (AppManager::currentGamePhase == GamePhase::Launch) {
        screen.Log("Now Launch .... Destroy this");
        screen.world().Destroy(&screen.gameObject());
        return true;
    }
    return false;
}

void ControllerBase::Awake() {
    DestroyIfLaunching(*this);
}

void ControllerBase::Start() {
    Log("ControllerBase Start()");
}

void ControllerBase::OnDestroy() {
    auto& tw = world().tweens();
    tw.Cancel(idTweenCommon);
    tw.Cancel(idTweenCommon2);
    for (int id : overlayTweens_) tw.Cancel(id);
    overlayTweens_.clear();
    // The handler holds this screen as a raw pointer, so it has to leave the event before the
    // object is gone.
    if (sceneLoadedHandler_) {
        world().sceneLoaded().Remove(sceneLoadedHandler_);
        sceneLoadedHandler_ = 0;
    }
}

void ControllerBase::EndLoadScene() {
    Log("ControllerBase EndLoadScene ()");
}

void ControllerBase::LoadDialogScene(const std::string& sceneName,
                                     std::function<void()> callbackShown,
                                     std::function<void()> callbackStartHidden,
                                     std::function<void()> callbackHidden) {
    // Empty callbacks are queued too, which keeps the three queues in step; PopAndInvoke skips
    // them when their turn comes.
    listCallbackShown.push_back(std::move(callbackShown));
    listCallbackStartHidden.push_back(std::move(callbackStartHidden));
    listCallbackHidden.push_back(std::move(callbackHidden));
    // Input goes off at the request, not at the scene's arrival, so a tap cannot ask for a second
    // dialog during the load.
    SetUIRaycasterOnOff(false);
    world().LoadScene(sceneName, engine::LoadSceneMode::Additive);
    // Each request takes the next scene-loaded event; two requests in one frame take two.
    ++pendingDialogLoads_;
    // One handler serves all waiting requests. With two pending, the first event lowers the count
    // to 1 and keeps it, the second reaches 0 and removes it, so later scene loads are not taken
    // for dialogs.
    if (!sceneLoadedHandler_) {
        sceneLoadedHandler_ =
            world().sceneLoaded().Add([this](engine::Scene& s, engine::LoadSceneMode m) {
                OnLoadSceneAdditiveCallback(s, m);
            });
    }
}

void ControllerBase::OnLoadSceneAdditiveCallback(engine::Scene& scene, engine::LoadSceneMode) {
    Log("OnLoadSceneAdditiveCallback scene:" + scene.name());
    if (pendingDialogLoads_ > 0) --pendingDialogLoads_;
    if (pendingDialogLoads_ == 0 && sceneLoadedHandler_) {
        world().sceneLoaded().Remove(sceneLoadedHandler_);
        sceneLoadedHandler_ = 0;
    }
    listSceneDialog.push_back(&scene);
    DialogBaseController* dialog = nullptr;
    for (engine::GameObject* root : scene.GetRootGameObjects()) {
        // Dialog scenes may keep their controller switched off until shown.
        dialog = root->GetComponentInChildren<DialogBaseController>(true);
        if (dialog) break;
    }
    if (dialog) {
        // The dialog may outlive this screen (a scene change under it); then it reports to no one.
        auto life = gameObject().lifeToken();
        // The life token is tested before the screen itself is touched, since `this` may dangle by
        // the time the dialog reports.
        auto guard = [this, life](void (ControllerBase::*step)()) {
            return [this, life, step] {
                if (!life.expired() && !destroyed()) (this->*step)();
            };
        };
        dialog->ShowDialog(guard(&ControllerBase::CallbackDialogShown),
                           guard(&ControllerBase::CallbackDialogStartHidden),
                           guard(&ControllerBase::CallbackDialogHidden));
    } else {
        Log("nulllllllllllllll");
    }
    ShowOrHideObjectsAtUIOverlay(false);
}

// The callback leaves the queue before it runs, so one that requests another dialog can push to
// the same queue without being popped or run twice.
void ControllerBase::PopAndInvoke(std::deque<std::function<void()>>& queue) {
    if (queue.empty()) return;
    std::function<void()> cb = std::move(queue.front());
    queue.pop_front();
    if (cb) cb();
}

void ControllerBase::CallbackDialogShown() {
    Log("CallbackDialogShown");
    PopAndInvoke(listCallbackShown);
}

void ControllerBase::CallbackDialogStartHidden() {
    Log("CallbackDialogStartHidden");
    PopAndInvoke(listCallbackStartHidden);
    ShowOrHideObjectsAtUIOverlay(true);
}

// Compares addresses without reading the scene, so it also works for a pointer whose scene has
// already gone.
bool ControllerBase::IsLoaded(const engine::Scene* scene) const {
    for (int i = 0; i < world().sceneCount(); ++i)
        if (world().GetSceneAt(i) == scene) return true;
    return false;
}

void ControllerBase::CallbackDialogHidden() {
    Log("CallbackDialogHidden");
    // Input returns before the callback runs: if the callback opens the next dialog, that
    // request's switch-off is the last word.
    SetUIRaycasterOnOff(true);
    PopAndInvoke(listCallbackHidden);
    if (!listSceneDialog.empty()) {
        engine::Scene* first = listSceneDialog.front();
        listSceneDialog.erase(listSceneDialog.begin());
        if (IsLoaded(first)) world().UnloadScene(first);
    }
}

void ControllerBase::SetUIRaycasterOnOff(bool isOn) {
    if (graphicRaycaster) graphicRaycaster->SetEnabled(isOn);
}

void ControllerBase::ShowOrHideObjectsAtUIOverlay(bool isShow) {
    auto& tw = world().tweens();
    for (int id : overlayTweens_) tw.Cancel(id);
    overlayTweens_.clear();
    for (engine::CanvasGroup* g : canvGpsHideAtUIOverlay) {
        if (!g) continue;
        engine::GameObject* go = &g->gameObject();
        if (isShow) go->SetActive(true);
        auto life = go->lifeToken();
        // Starts from the current alpha, so reversing a half-done fade does not jump: a group at
        // 0.3 rises from 0.3 to 1 over the full 0.4 s. Groups being hidden are deactivated only
        // once the fade has completed.
        auto ref = tw.Value(g->alpha, isShow ? 1.0f : 0.0f, TimeForHideAtUI,
                            [g](float v) { g->alpha = v; })
                       .SetRealtime()
                       .SetOwner(life);
        if (!isShow) ref.OnComplete([go] { go->SetActive(false); });
        overlayTweens_.push_back(ref.id());
    }
}
