#pragma once
// A horizontal slider: a value between minValue and maxValue shown by a fill rect and a handle,
// set by a tap or a drag along its track, and by Left and Right while focused.
#include "engine/Event.h"
#include "engine/ui/Ui.h"

namespace engine {

class Slider : public Selectable {
  public:
    // Stretched from the left edge of its parent to the value.
    RectTransform* fillRect = nullptr;
    // Placed at the value inside its parent (the track the handle slides along).
    RectTransform* handleRect = nullptr;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    // Step of one Left or Right key press, as a fraction of the range.
    float keyStep = 0.1f;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);  // raises onValueChanged when the value changes
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n) { SetValue(Lerp(minValue, maxValue, Clamp01(n))); }

    bool HandlesDrag() const override { return true; }
    void OnPointerDown(Vec2 screenPos) override;
    void OnDrag(Vec2 screenPos) override;
    bool OnKeyboard(const Input& in) override;

  protected:
    void Start() override;

  private:
    float Clamped(float v) const;
    void UpdateVisuals();
    void SetFromPointer(Vec2 screenPos);
    float value_ = 0;
};

}  // namespace engine
