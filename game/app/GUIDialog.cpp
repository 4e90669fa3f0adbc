/*
 * Shows and hides a popup by setting two animator flags, "FadeIn" on the dialog and "ScaleUp" on
 * its frame, which Update reads each frame to move alpha and scale. Closing clears the flags and
 * sets fadingOut_; once alpha reaches 0, Update calls EndFadeOutAnimation, which switches the
 * dialog off.
 */
#include "game/app/GUIDialog.h"

#include <string>

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"

void GUIDialog::Awake() {
    // The template may leave the animators out; the dialog brings its own.
    if (!gameObject().GetComponent<engine::Animator>())
        gameObject().AddComponent<engine::Animator>();
    if (imageDialogFrame && !imageDialogFrame->GetComponent<engine::Animator>())
        imageDialogFrame->AddComponent<engine::Animator>();
}

engine::Animator* GUIDialog::OwnAnimator() {
    return gameObject().GetComponent<engine::Animator>();
}

engine::Animator* GUIDialog::FrameAnimator() const {
    return imageDialogFrame ? imageDialogFrame->GetComponent<engine::Animator>() : nullptr;
}

void GUIDialog::ShowDialog() {
    gameObject().SetActive(true);
    // Clears a close in progress, so reopening during the fade-out does not end with Update
    // switching the dialog off.
    fadingOut_ = false;
    if (auto* a = OwnAnimator()) a->SetBool("FadeIn", true);
    if (auto* f = FrameAnimator()) f->SetBool("ScaleUp", true);
}

void GUIDialog::SetMessageText(const std::string& msg) {
    Log("SetMessageText");
    if (textMessage) textMessage->text = msg;
}

void GUIDialog::SetConfirmEvent(std::function<void()> action) {
    confirmEvent = std::move(action);
}

void GUIDialog::CloseConfirmDialogYes() {
    engine::Animator* f = FrameAnimator();
    // The frame's flag doubles as the open test. Closing clears it, so a second tap during the
    // fade-out does not confirm twice.
    if (!f || !f->GetBool("ScaleUp")) return;
    Log("CloseConfirmDialogYes");
    // Copied before closing, so the action runs from a local and comes after the close has begun.
    auto confirm = confirmEvent;
    CloseDialog();
    if (confirm) confirm();
}

void GUIDialog::CloseDialogDontDestroy() {
    if (auto* a = OwnAnimator()) a->SetBool("FadeIn", false);
    if (auto* f = FrameAnimator()) f->SetBool("ScaleUp", false);
    fadingOut_ = true;
}

void GUIDialog::CloseDialog() {
    CloseDialogDontDestroy();
    engine::GameObject* root = gameObject().Root();
    auto life = root->lifeToken();
    engine::World* w = &world();
    // 0.34 s is just longer than the default fade of 0.3 s, so the fade can finish before the root
    // is destroyed.
    w->tweens().DelayedCall(
        0.34f,
        [w, root, life] {
            // The fade-out's end may have destroyed a help dialog's root already, hence the token
            // test.
            if (!life.expired()) w->Destroy(root);
        },
        true);
}

void GUIDialog::EndFadeOutAnimation() {
    fadingOut_ = false;
    gameObject().SetActive(false);
    engine::GameObject* root = gameObject().Root();
    if (root->name() == "CanvasDialogHelp(Clone)") world().Destroy(root);
}

void GUIDialog::SetTextLevel(int level) {
    if (!textLevel) return;
    textLevel->gameObject().SetActive(true);
    textLevel->text = "Lv." + std::to_string(level);
}

void GUIDialog::Update() {
    // The animation: fade the dialog's group and scale the frame toward their flags on real
    // time; the end of the fade-out is the clip's event.
    float step = fadeSeconds > 0 ? world().time().unscaledDeltaTime / fadeSeconds : 1.0f;
    engine::Animator* own = OwnAnimator();
    // Without an animator the dialog counts as fading out.
    bool in = own && own->GetBool("FadeIn");
    if (auto* g = gameObject().GetComponent<engine::CanvasGroup>())
        g->alpha = std::clamp(g->alpha + (in ? step : -step), 0.0f, 1.0f);
    if (engine::Animator* f = FrameAnimator()) {
        engine::Vec3& s = imageDialogFrame->transform().localScale;
        float target = f->GetBool("ScaleUp") ? 1.0f : 0.85f;
        // The scale moves at half the fade's step. A 0.03 s frame with a 0.3 s fade gives step
        // 0.1, so alpha changes by 0.1 and the scale by at most 0.05: from 0.85 to 1 in three
        // frames.
        float k = s.x + std::clamp(target - s.x, -step * 0.5f, step * 0.5f);
        s = {k, k, 1};
    }
    auto* g = gameObject().GetComponent<engine::CanvasGroup>();
    // With no canvas group there is nothing to wait for, so the fade-out ends on the first update.
    if (fadingOut_ && (!g || g->alpha <= 0)) EndFadeOutAnimation();
}
