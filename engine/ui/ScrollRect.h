#pragma once
// A scroll view: a content rect moved inside a viewport by dragging, with inertia that decays
// after the finger lets go and movement clamped to the content's edges.
#include "engine/Event.h"
#include "engine/ui/Ui.h"

namespace engine {

class ScrollRect : public Selectable {
  public:
    RectTransform* content = nullptr;
    // The visible window; nullptr means this object's own rect.
    RectTransform* viewport = nullptr;
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    // Fraction of the velocity left after one second of coasting.
    float decelerationRate = 0.135f;
    // Canvas units per second.
    Vec2 velocity{};
    // The normalised position after every movement.
    Event<Vec2> onValueChanged;

    ScrollRect() { navigable = false; }
    bool HandlesDrag() const override { return true; }
    bool dragging() const { return dragging_; }
    void StopMovement() { velocity = {}; }
    // 0 at the bottom (or left) end, 1 at the top (or right) end.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v);
    Vec2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }

    void OnPointerDown(Vec2 screenPos) override;
    void OnDrag(Vec2 screenPos) override;
    void OnPointerUp(Vec2 screenPos, bool inside) override;

  protected:
    void LateUpdate() override;
    void OnDisable() override;

  private:
    RectF ViewRect() const;
    // Moves the content by `d` canvas units, then back inside the edges; says which axes hit.
    void MoveContent(Vec2 d, bool& clampedX, bool& clampedY);
    Vec2 ScreenToCanvasDelta(Vec2 screenDelta) const;
    bool dragging_ = false;
    Vec2 pointerStart_{};
    Vec2 contentStart_{};
    Vec2 prevPosition_{};
    bool hasPrev_ = false;
};

}  // namespace engine
