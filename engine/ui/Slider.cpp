/*
 * Keeps one value inside its limits and shows it through the anchors of the fill and handle.
 * Pointer and key input go through SetValue, which raises the event, while SetValueWithoutNotify
 * only stores and redraws.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/Input.h"

namespace engine {

float Slider::Clamped(float v) const {
    // Sorting the limits allows minValue to be the larger one, which std::clamp itself does not
    // accept.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed one works: 7.5 between 10 and 0 gives 0.25.
    if (maxValue == minValue) return 0;
    return Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamped(v);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    float before = value_;
    SetValueWithoutNotify(v);
    // Compared after clamping, so pushing against an end raises nothing.
    if (value_ != before) onValueChanged.Raise(value_);
}

void Slider::Start() {
    // Brings the starting value within limits set since construction and places the visuals,
    // without an event.
    SetValueWithoutNotify(value_);
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    if (fillRect) {
        // Only the x anchors change, so the vertical layout is kept.
        fillRect->anchorMin = {0, fillRect->anchorMin.y};
        fillRect->anchorMax = {n, fillRect->anchorMax.y};
    }
    if (handleRect) {
        handleRect->anchorMin = {n, handleRect->anchorMin.y};
        handleRect->anchorMax = {n, handleRect->anchorMax.y};
    }
}

void Slider::SetFromPointer(Vec2 p) {
    // The track is the handle's parent (or the fill's), else the slider itself.
    const RectTransform* track = nullptr;
    for (RectTransform* r : {handleRect, fillRect})
        if (!track && r && r->gameObject().parent())
            track = r->gameObject().parent()->GetComponent<RectTransform>();
    if (!track) track = gameObject().GetComponent<RectTransform>();
    if (!track) return;
    RectF s = track->ScreenRect();
    if (s.w <= 0) return;
    SetNormalizedValue((p.x - s.x) / s.w);
}

void Slider::OnPointerDown(Vec2 p) {
    if (IsInteractable()) SetFromPointer(p);
}

void Slider::OnDrag(Vec2 p) {
    if (IsInteractable() && isPointerDown()) SetFromPointer(p);
}

bool Slider::OnKeyboard(const Input& in) {
    if (!IsInteractable()) return false;
    float step = (maxValue - minValue) * keyStep;
    // A range of 3 gives a step of 0.3, which would round to 0 and leave the keys dead.
    if (wholeNumbers) step = std::max(1.0f, std::round(step));
    if (in.GetKeyDown(Key::Left)) {
        SetValue(value_ - step);
        return true;
    }
    if (in.GetKeyDown(Key::Right)) {
        SetValue(value_ + step);
        return true;
    }
    return false;
}

}  // namespace engine
