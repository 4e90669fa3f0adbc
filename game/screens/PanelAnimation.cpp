/*
 * Slides a panel with one tween, whose id also tells whether it is playing. Play takes the panel's
 * current position as its place, so it expects the panel at rest: at x 0 with slideFrom -200 and
 * moveBy 0 it runs from -200 to 0.
 */
#include "game/screens/PanelAnimation.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"

void PanelAnimation::Play() {
    auto* rt = gameObject().GetComponent<engine::RectTransform>();
    auto* group = gameObject().GetComponent<engine::CanvasGroup>();
    if (!rt) return;
    world().tweens().Cancel(tween_);
    const engine::Vec2 rest = rt->anchoredPosition;
    const engine::Vec2 from = rest + slideFrom;
    const engine::Vec2 to = rest + moveBy;
    // Set before the tween begins, so the panel waits out the delay at its starting place.
    rt->anchoredPosition = from;
    if (fade && group) group->alpha = 0;
    const bool fades = fade;
    tween_ = world()
                 .tweens()
                 .Value(0, 1, duration,
                        [rt, group, from, to, fades](float t) {
                            rt->anchoredPosition = from + (to - from) * t;
                            // An ease may overshoot 1; the position follows it, the opacity must
                            // not.
                            if (fades && group) group->alpha = std::clamp(t, 0.0f, 1.0f);
                        })
                 .SetDelay(delay)
                 .SetEase(ease)
                 .SetOwner(gameObject().lifeToken())
                 .OnComplete([this, rt, group, to, fades] {
                     // Cleared before the event, so a listener sees isPlaying() false and the id
                     // of a Play it starts is kept.
                     tween_ = 0;
                     rt->anchoredPosition = to;
                     if (fades && group) group->alpha = 1;
                     onComplete.Raise();
                 });
}

void PanelAnimation::OnDestroy() {
    world().tweens().Cancel(tween_);
}
