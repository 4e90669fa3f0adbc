/*
 * Opens and closes a panel by setting its animator's flag and raising an event for listeners. The
 * fade-only close leaves the animator's flag alone, lowers the group's alpha in a routine and
 * raises the close event at the end.
 */
#include "game/app/DialogScript.h"

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"

void DialogScript::EnableAnimator() {
    if (dialogAnimator && !dialogAnimator->enabled()) dialogAnimator->SetEnabled(true);
}

void DialogScript::OpenDialog() {
    if (isOpened) return;
    isOpened = true;
    if (dialogAnimator) dialogAnimator->SetBool("flagOpen", true);
    EnableAnimator();
    DialogOpenEvent.Raise();
}

void DialogScript::CloseDialog() {
    isOpened = false;
    if (dialogAnimator) dialogAnimator->SetBool("flagOpen", false);
    EnableAnimator();
    DialogCloseEvent.Raise();
}

void DialogScript::CloseDialogFadeOutOnly() {
    isOpened = false;
    engine::CanvasGroup* group =
        dialogAnimator ? dialogAnimator->gameObject().GetComponent<engine::CanvasGroup>() : nullptr;
    if (!group) {
        DialogCloseEvent.Raise();
        return;
    }
    group->interactable = false;
    group->blocksRaycasts = false;
    // A fade still running is stopped first; two at once would both subtract from the same alpha.
    if (fadeRoutine_) StopRoutine(fadeRoutine_);
    fadeRoutine_ = StartRoutine(FadeOut(group));
}

engine::Routine DialogScript::FadeOut(engine::CanvasGroup* group) {
    // On game time at the end of each frame, so a paused race holds the panel where it is.
    auto life = group->gameObject().lifeToken();
    while (true) {
        co_await engine::EndOfFrame();
        if (life.expired()) co_return;
        // Five units a second empties a full group in 0.2 s; a delta of 0 leaves it unchanged.
        group->alpha -= 5.0f * world().time().deltaTime;
        if (group->alpha <= 0) break;
    }
    // Cleared before the event, so a listener that starts another fade does not stop this one.
    fadeRoutine_ = 0;
    DialogCloseEvent.Raise();
}
