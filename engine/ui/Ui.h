#pragma once
// UI components: rect transforms with anchors, canvases, opacity groups, graphics (images and
// texts) and selectables (buttons). Layout follows the usual engine convention: canvas units
// at a reference resolution, y up, anchors from the parent's lower-left corner.
#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class Canvas;

class RectTransform : public Behaviour {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};

    // Convenience set-ups.
    RectTransform& Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    RectTransform& Place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint = {0.5f, 0.5f});

    // The rect in its parent's space before this object's scale (canvas units, y up).
    RectF LocalRect() const;
    // The rect on the canvas after every scale above and including this one (canvas units, y up).
    RectF CanvasRect() const;
    // Window pixels, y down.
    RectF ScreenRect() const;
    Vec2 size() const { return {LocalRect().w, LocalRect().h}; }
    Canvas* canvas() const;
};

class Canvas : public Behaviour {
  public:
    Vec2 referenceSize{1280, 720};
    float matchWidthOrHeight = 1.0f;  // 0 width, 1 height
    int sortingOrder = 0;
    float ScaleFactor() const;
    Vec2 CanvasSize() const;  // canvas units covering the whole window
};

// The canvas's input switch: while disabled, nothing on the canvas takes taps.
class GraphicRaycaster : public Behaviour {};

class CanvasGroup : public Behaviour {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

class Graphic : public Behaviour {
  public:
    Color color = Color::White();
    bool raycastTarget = true;
    // Colour tint a selectable puts on its target graphic.
    Color tint = Color::White();
    virtual void Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) = 0;
};

enum class ImageShape { Rect, Rounded, Circle, Triangle };
enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Graphic {
  public:
    ImageShape shape = ImageShape::Rect;
    float cornerRadius = 12;  // canvas units, for Rounded
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
    int fillOrigin = 0;  // 0: left/bottom, 1: right/top
    Color outlineColor = Color::Clear();
    float outlineWidth = 0;
    void Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) override;
};

class Text : public Graphic {
  public:
    std::string text;
    float fontSize = 28;  // canvas units
    TextAlign alignment = TextAlign::MiddleCenter;
    bool bold = false;
    float lineSpacing = 1;
    Color shadowColor = Color::Clear();
    Text() { raycastTarget = false; }
    void Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) override;
};

struct ColorBlock {
    Color normal = Color::White();
    Color highlighted{0.96f, 0.96f, 0.96f, 1};
    Color pressed{0.78f, 0.78f, 0.78f, 1};
    Color selected{0.96f, 0.96f, 0.96f, 1};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    float fadeDuration = 0.1f;
};

// Something that takes taps. Subclasses (sliders, input fields, scroll views) get the pointer.
class Selectable : public Behaviour {
  public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };
    bool interactable = true;
    ColorBlock colors;
    Graphic* targetGraphic = nullptr;
    // Interactable itself and under every opacity group above it.
    bool IsInteractable() const;
    State state() const { return state_; }
    virtual void OnPointerDown(Vec2 /*canvasPos*/) {}
    virtual void OnPointerUp(Vec2 /*canvasPos*/, bool /*inside*/) {}
    virtual void OnDrag(Vec2 /*canvasPos*/) {}
    virtual void OnStateChanged(State /*from*/, State /*to*/, bool /*instant*/) {}
    void SetState(State s, bool instant = false);

  protected:
    void Update() override;

  private:
    State state_ = State::Normal;
};

class Button : public Selectable {
  public:
    Event<> onClick;
    // Race tap buttons act on touch-down rather than release, so fast rhythms register.
    bool clickOnPress = false;
    void Click();
    void OnPointerDown(Vec2 canvasPos) override;
    void OnPointerUp(Vec2 canvasPos, bool inside) override;
};

}  // namespace engine
