#include "game/app/PopupPanel.h"

#include <cmath>

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"

void PopupPanel::Start() {
    shown_ = animator && animator->GetBool("flagOpen");
    t_ = shown_ ? 1.0f : 0.0f;
    Apply();
}

void PopupPanel::Update() {
    const bool open = animator && animator->GetBool("flagOpen");
    const float dt = world().time().unscaledDeltaTime;
    if (open)
        t_ = std::min(1.0f, t_ + dt / openSeconds);
    else
        t_ = std::max(0.0f, t_ - dt / closeSeconds);
    shown_ = open || t_ > 0;
    Apply();
}

void PopupPanel::Apply() {
    if (group) {
        group->alpha = t_;
        // Taps reach the dialog only once it is fully open.
        group->interactable = group->blocksRaycasts = t_ >= 1.0f;
    }
    if (body) {
        body->SetActive(shown_);
        // Ease out with a small overshoot while opening; a straight shrink while closing.
        const bool open = animator && animator->GetBool("flagOpen");
        float s = 0.8f + 0.2f * t_;
        if (open) {
            const float c = 1.70158f, u = t_ - 1;
            s = 0.8f + 0.2f * (1 + (c + 1) * u * u * u + c * u * u);
        }
        body->transform().localScale = {s, s, 1};
    }
}
