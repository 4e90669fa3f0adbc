/*
 * Moves the content by changing its anchoredPosition, with MoveContent as the shared path that
 * keeps it inside the view. Dragging and the normalised setters work out a wanted position and
 * pass the difference there; LateUpdate does the same while coasting. During a drag LateUpdate
 * also measures the speed that coasting starts from. It compares positions between frames, so it
 * reports movement whatever caused it.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/World.h"

namespace engine {

RectF ScrollRect::ViewRect() const {
    const RectTransform* v = viewport ? viewport : gameObject().GetComponent<RectTransform>();
    return v ? v->CanvasRect() : RectF{};
}

Vec2 ScrollRect::ScreenToCanvasDelta(Vec2 d) const {
    Canvas* c = gameObject().GetComponentInParent<Canvas>();
    float k = c ? c->ScaleFactor() : 1.0f;
    return {d.x / k, -d.y / k};  // the window's y grows downwards, the canvas's upwards
}

// Applies the move first, then measures the rects and adds a correction, so the clamp works on
// real layout whatever the content's anchors and pivot.
void ScrollRect::MoveContent(Vec2 d, bool& clampedX, bool& clampedY) {
    clampedX = clampedY = false;
    if (!content) return;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    content->anchoredPosition = content->anchoredPosition + d;
    RectF c = content->CanvasRect();
    RectF v = ViewRect();
    Vec2 fix{};
    if (vertical) {
        float top = c.y + c.h, viewTop = v.y + v.h;
        if (c.h <= v.h || top < viewTop)
            fix.y = viewTop - top;  // a short list stays at its top
        else if (c.y > v.y)
            fix.y = v.y - c.y;
    }
    if (horizontal) {
        float right = c.x + c.w, viewRight = v.x + v.w;
        // Content narrower than the view rests at the left edge, as a short list rests at the top.
        if (c.w <= v.w || c.x > v.x)
            fix.x = v.x - c.x;
        else if (right < viewRight)
            fix.x = viewRight - right;
    }
    clampedX = std::abs(fix.x) > 1e-4f;
    clampedY = std::abs(fix.y) > 1e-4f;
    content->anchoredPosition = content->anchoredPosition + fix;
}

float ScrollRect::verticalNormalizedPosition() const {
    if (!content) return 0;
    RectF c = content->CanvasRect(), v = ViewRect();
    if (c.h <= v.h) return v.y > c.y ? 1.0f : 0.0f;
    return Clamp01((v.y - c.y) / (c.h - v.h));
}

void ScrollRect::SetVerticalNormalizedPosition(float n) {
    if (!content) return;
    RectF c = content->CanvasRect(), v = ViewRect();
    // With a 500 high content in a 200 high view at y 0, n = 1 wants the bottom at -300, which
    // puts the top at 200, level with the view's.
    float wantY = v.y - Clamp01(n) * std::max(0.0f, c.h - v.h);
    bool cx, cy;
    bool h = horizontal;
    // MoveContent drops movement on a disabled axis, so the flags are forced for this call and
    // restored before listeners run.
    horizontal = false;
    bool vv = vertical;
    vertical = true;
    MoveContent({0, wantY - c.y}, cx, cy);
    horizontal = h;
    vertical = vv;
    onValueChanged.Raise(normalizedPosition());
}

float ScrollRect::horizontalNormalizedPosition() const {
    if (!content) return 0;
    RectF c = content->CanvasRect(), v = ViewRect();
    if (c.w <= v.w) return c.x < v.x ? 1.0f : 0.0f;
    return Clamp01((v.x - c.x) / (c.w - v.w));
}

void ScrollRect::SetHorizontalNormalizedPosition(float n) {
    if (!content) return;
    RectF c = content->CanvasRect(), v = ViewRect();
    // Moving the content left by the full excess width shows its right end, so n = 1 is the right
    // end.
    float wantX = v.x - Clamp01(n) * std::max(0.0f, c.w - v.w);
    bool cx, cy;
    bool vv = vertical;
    vertical = false;
    bool h = horizontal;
    horizontal = true;
    MoveContent({wantX - c.x, 0}, cx, cy);
    horizontal = h;
    vertical = vv;
    onValueChanged.Raise(normalizedPosition());
}

void ScrollRect::OnPointerDown(Vec2 screenPos) {
    // Touching a coasting list stops it, as on a phone.
    velocity = {};
    dragging_ = content != nullptr;
    pointerStart_ = screenPos;
    if (content) contentStart_ = content->anchoredPosition;
}

void ScrollRect::OnDrag(Vec2 screenPos) {
    if (!dragging_ || !content) return;
    Vec2 d = ScreenToCanvasDelta(screenPos - pointerStart_);
    // Counted from where the drag began, not from the last frame, so after pulling past an edge
    // the content stays put until the pointer has come back as far.
    Vec2 want = contentStart_ + Vec2{horizontal ? d.x : 0, vertical ? d.y : 0};
    bool cx, cy;
    MoveContent(want - content->anchoredPosition, cx, cy);
}

void ScrollRect::OnPointerUp(Vec2, bool) {
    dragging_ = false;
}

void ScrollRect::OnDisable() {
    Selectable::OnDisable();
    dragging_ = false;
    velocity = {};
    hasPrev_ = false;
}

void ScrollRect::LateUpdate() {
    if (!content) return;
    const float dt = world().time().unscaledDeltaTime;
    if (dt <= 0) return;
    Vec2 before = content->anchoredPosition;
    if (!dragging_ && (velocity.x != 0 || velocity.y != 0)) {
        if (inertia) {
            // The power makes the decay independent of frame rate: 0.135 per second is about 0.967
            // per frame at 60 frames per second.
            float keep = std::pow(decelerationRate, dt);
            velocity = velocity * keep;
            // Exponential decay never reaches zero, so speeds under one unit per second are cut to
            // end the coasting.
            if (std::abs(velocity.x) < 1) velocity.x = 0;
            if (std::abs(velocity.y) < 1) velocity.y = 0;
            bool cx, cy;
            MoveContent(velocity * dt, cx, cy);
            if (cx) velocity.x = 0;
            if (cy) velocity.y = 0;
        } else {
            velocity = {};
        }
    }
    if (dragging_ && inertia && hasPrev_) {
        // The release speed is a smoothed average of the last frames of the drag.
        Vec2 v = (content->anchoredPosition - prevPosition_) * (1.0f / dt);
        // At 60 frames per second each frame weighs about a sixth, so holding the finger still
        // before letting go drains the speed.
        float t = std::min(1.0f, dt * 10);
        velocity = {Lerp(velocity.x, v.x, t), Lerp(velocity.y, v.y, t)};
    }
    if (content->anchoredPosition != prevPosition_ || !hasPrev_) {
        // The first pass only records the position, unless coasting has just moved the content.
        bool moved = hasPrev_ || content->anchoredPosition != before;
        prevPosition_ = content->anchoredPosition;
        hasPrev_ = true;
        if (moved) onValueChanged.Raise(normalizedPosition());
    }
}

}  // namespace engine
