/*
 * Drives an object's scale from fromScale to 1 with one tween. Replay and JumpToEnd both cancel
 * the running tween first, so two never fight over the pose.
 */
#include "game/screens/PopAnimation.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"

void PopAnimation::Apply(float t) {
    // With fromScale 1.6, t 0 gives 1.6, 0.5 gives 1.3 and 1 gives 1. OutBack passes 1 for a
    // moment, so the scale dips below 1 before it settles.
    const float s = fromScale + (1.0f - fromScale) * t;
    transform().localScale = {s, s, 1};
    if (fadeIn)
        if (auto* g = gameObject().GetComponent<engine::Graphic>()) g->color.a = t;
}

void PopAnimation::Replay() {
    world().tweens().Cancel(tween_);
    Apply(0);
    tween_ = world()
                 .tweens()
                 .Value(0, 1, duration, [this](float v) { Apply(v); })
                 .SetDelay(delay)
                 .SetEase(engine::Ease::OutBack)
                 .SetRealtime()
                 .SetOwner(gameObject().lifeToken())
                 .OnComplete([this] {
                     tween_ = 0;
                     Apply(1);
                     onLanded.Raise();
                 });
}

void PopAnimation::JumpToEnd() {
    world().tweens().Cancel(tween_);
    tween_ = 0;
    Apply(1);
}

void PopAnimation::OnDestroy() {
    world().tweens().Cancel(tween_);
}
