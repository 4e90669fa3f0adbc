/*
 * Runs one dialog from its first fade to its closing report. Showing starts the fades and ends in
 * ShownStep, which gives input back and reports; every way of hiding passes through BeginHide and
 * reports hidden later from a timer. The ids of these timers are kept in tweens_ and cancelled
 * before a new show or hide, so a replaced sequence cannot finish and report. The dialog's life
 * token owns each timer, because their callbacks use raw pointers.
 */
#include "game/app/DialogBaseController.h"

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"

void DialogBaseController::Start() {
    Log("Start DialogBaseController");
    isStarted = true;
    Show();
}

void DialogBaseController::OnEnable() {
    isDisabled = false;
}

void DialogBaseController::OnDisable() {
    isDisabled = true;
}

void DialogBaseController::OnDestroy() {
    CancelAll();
}

// Finished timers stay listed until this runs, so Cancel is also called with ids that have already
// ended.
void DialogBaseController::CancelAll() {
    for (int id : tweens_) world().tweens().Cancel(id);
    tweens_.clear();
}

void DialogBaseController::ShowDialog(std::function<void()> shown,
                                      std::function<void()> startHidden,
                                      std::function<void()> hidden) {
    callbackShown = std::move(shown);
    callbackStartHidden = std::move(startHidden);
    callbackHidden = std::move(hidden);
    // Before the start, the start itself shows the dialog with these callbacks.
    if (isStarted) Show();
}

void DialogBaseController::SetUIRaycasterOnOff(bool isOn) {
    if (graphicRaycaster) graphicRaycaster->SetEnabled(isOn);
}

void DialogBaseController::Show() {
    CancelAll();
    // Input stays off until ShownStep, so the dialog cannot be tapped while it fades in.
    SetUIRaycasterOnOff(false);
    auto& tw = world().tweens();
    auto life = gameObject().lifeToken();
    if (canvGpBG) {
        canvGpBG->alpha = 0;
        canvGpBG->gameObject().SetActive(true);
        engine::CanvasGroup* bg = canvGpBG;
        Track(tw.Value(0, 1, timeShowBG, [bg](float v) { bg->alpha = v; })
                  .SetRealtime()
                  .SetOwner(life));
    }
    if (canvGpDialogBase) {
        canvGpDialogBase->alpha = 0;
        canvGpDialogBase->gameObject().SetActive(true);
        engine::CanvasGroup* body = canvGpDialogBase;
        // The body's fade decides when the dialog counts as shown: with the defaults, 0.05 s of
        // delay plus 0.25 s of fade gives 0.30 s, after the background's 0.2 s.
        Track(tw.Value(0, 1, timeShowDialog, [body](float v) { body->alpha = v; })
                  .SetDelay(timeShowDialogDelay)
                  .SetRealtime()
                  .SetOwner(life)
                  .OnComplete([this] { ShownStep(); }));
    } else {
        // Without a body group there is no fade to wait for, so a plain timer of timeEndShown,
        // 0.35 s by default, leads to the shown step.
        if (objDialogBase) objDialogBase->SetActive(true);
        Track(tw.DelayedCall(
                    timeEndShown, [this] { ShownStep(); }, true)
                  .SetOwner(life));
    }
    DoStartDialog();
    Draw();
}

void DialogBaseController::ShownStep() {
    SetUIRaycasterOnOff(true);
    if (callbackShown) callbackShown();
    DoDialogShown();
}

void DialogBaseController::DeactivateAll() {
    if (canvGpDialogBase) canvGpDialogBase->gameObject().SetActive(false);
    if (objDialogBase) objDialogBase->SetActive(false);
    if (canvGpBG) canvGpBG->gameObject().SetActive(false);
}

// Cancelling first also drops a pending ShownStep, so a dialog closed while fading in goes
// straight to its start-hidden report.
void DialogBaseController::BeginHide() {
    CancelAll();
    SetUIRaycasterOnOff(false);
    if (callbackStartHidden) callbackStartHidden();
}

void DialogBaseController::HideDialog() {
    BeginHide();
    auto& tw = world().tweens();
    auto life = gameObject().lifeToken();
    if (canvGpDialogBase) {
        engine::CanvasGroup* body = canvGpDialogBase;
        Track(tw.Value(body->alpha, 0, timeHideDialog, [body](float v) { body->alpha = v; })
                  .SetRealtime()
                  .SetOwner(life));
    }
    if (animatorPopup && animatorPopup->IsInState("Open")) animatorPopup->Play("Close");
    // This tween runs even without a background, because its completion is what ends the hide.
    // With the defaults it finishes at 0.05 + 0.2 = 0.25 s, together with the body's fade.
    engine::CanvasGroup* bg = canvGpBG;
    float from = bg ? bg->alpha : 0.0f;
    Track(tw.Value(from, 0, timeHideBG,
                   [bg](float v) {
                       if (bg) bg->alpha = v;
                   })
              .SetDelay(timeHideBGDelay)
              .SetRealtime()
              .SetOwner(life)
              .OnComplete([this] {
                  // The objects are switched off before the report, since the callback may unload
                  // the scene they belong to.
                  DeactivateAll();
                  if (callbackHidden) callbackHidden();
              }));
}

void DialogBaseController::HideDialogNoFadeOut() {
    BeginHide();
    // Nothing is switched off: the scene's unload takes it all away.
    auto life = gameObject().lifeToken();
    // Reporting from a short timer lets this method and its caller return before the callback can
    // unload the scene.
    Track(world()
              .tweens()
              .DelayedCall(
                  0.01f,
                  [this] {
                      if (callbackHidden) callbackHidden();
                  },
                  true)
              .SetOwner(life));
}

// The dialog stays fully visible for the delay and then disappears at once, without a fade.
void DialogBaseController::HideDialogNoAnimeWithDelay(float delay) {
    BeginHide();
    auto life = gameObject().lifeToken();
    Track(world()
              .tweens()
              .DelayedCall(
                  delay,
                  [this] {
                      DeactivateAll();
                      if (callbackHidden) callbackHidden();
                  },
                  true)
              .SetOwner(life));
}

void DialogBaseController::DoStartDialog() {
    Log("DialogBaseController DoStartDialog");
}

void DialogBaseController::Draw() {
    Log("DialogBaseController Draw");
}

void DialogBaseController::DoDialogShown() {
    Log("DialogBaseController DoDialogShown");
}
