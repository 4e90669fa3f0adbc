#pragma once
// UI components: rect transforms with anchors, canvases, opacity groups, graphics (images and
// texts), clipping masks and selectables (buttons). Layout follows the usual engine convention:
// canvas units at a reference resolution, y up, anchors from the parent's lower-left corner.
// Sliders, input fields and scroll views have their own headers beside this one.
#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class Canvas;
class Input;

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

// An opacity group: multiplies the opacity of everything below it; `interactable` false makes
// the selectables below it non-interactable (a tap on them is swallowed), `blocksRaycasts`
// false lets taps pass through its graphics to whatever lies underneath.
class CanvasGroup : public Behaviour {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

// Clips the drawing and the hit-testing of everything below it to its own rect (scroll views).
class RectMask2D : public Behaviour {};

class Graphic : public Behaviour {
  public:
    Color color = Color::White();
    bool raycastTarget = true;
    // Colour tint a selectable puts on its target graphic.
    Color tint = Color::White();
    virtual void Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) = 0;
    // Moves `tint` to `target` over `duration` seconds (at once when 0), on real time unless
    // told otherwise, as state colour transitions do.
    void CrossFadeTint(Color target, float duration, bool ignoreTimeScale = true);
    bool isFadingTint() const { return fading_; }
    Color tintTarget() const { return fading_ ? fadeTo_ : tint; }

  protected:
    void Update() override;

  private:
    Color fadeFrom_{}, fadeTo_{};
    double fadeStart_ = 0;
    float fadeDuration_ = 0;
    bool fadeRealtime_ = true;
    bool fading_ = false;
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

// Text laid out by the UI itself: explicit line breaks, wrapping at the box's width (between
// words, or between characters of Japanese, never before closing punctuation), each line
// aligned on its own, and optionally shrunk until it fits the box.
class Text : public Graphic {
  public:
    std::string text;
    float fontSize = 28;  // canvas units
    TextAlign alignment = TextAlign::MiddleCenter;
    bool bold = false;
    float lineSpacing = 1;
    Color shadowColor = Color::Clear();
    // False: lines break only at "\n" (labels); best fit then shrinks the text to the width.
    bool wrap = true;
    bool resizeTextForBestFit = false;
    float resizeTextMinSize = 12;  // canvas units
    Text() { raycastTarget = false; }
    void Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) override;
    // The lines the text breaks into at `pixelSize` within `width` pixels.
    static std::vector<std::string> WrapLines(RenderBackend& r, const std::string& text,
                                              float pixelSize, bool bold, float width);

  private:
    // Lines for a box of `width` × `boxH` font sizes; px and lineH0 are per unit of font size.
    struct Layout {
        std::string text;
        std::uint64_t backend = 0;  // the serial of the backend that measured it
        float width = -1, boxH = -1;
        bool bold = false, fit = false, wrap = true;
        float px = 1, lineH0 = 1;
        float usedPx = 0, lineH = 0;
        std::vector<std::string> lines;
    };
    const Layout& LayOut(RenderBackend& r, float width, float height, float px);
    Layout layout_;
};

struct ColorBlock {
    Color normal = Color::White();
    Color highlighted{0.96f, 0.96f, 0.96f, 1};
    Color pressed{0.78f, 0.78f, 0.78f, 1};
    Color selected{0.96f, 0.96f, 0.96f, 1};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    float fadeDuration = 0.1f;
};

// Something that takes taps. The UI system tells it when the pointer enters, leaves, goes down,
// drags and goes up, and when keyboard focus arrives or leaves; its visual state follows from
// those: disabled, else pressed (down and inside), else selected (focused), else highlighted
// (pointer over it), else normal. Subclasses (sliders, input fields, scroll views) get the
// pointer and the keyboard through the virtual hooks.
class Selectable : public Behaviour {
  public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };
    bool interactable = true;
    ColorBlock colors;
    Graphic* targetGraphic = nullptr;
    // Takes part in the Tab order of keyboard focus.
    bool navigable = true;

    // Interactable itself and under every opacity group above it.
    bool IsInteractable() const;
    State state() const { return state_; }
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    bool hasSelection() const { return hasSelection_; }

    virtual void OnPointerDown(Vec2 /*screenPos*/) {}
    virtual void OnPointerUp(Vec2 /*screenPos*/, bool /*inside*/) {}
    virtual void OnDrag(Vec2 /*screenPos*/) {}
    // True for widgets that move with a drag (sliders, scroll views); a drag that starts on
    // anything else inside a scroll view is handed to the scroll view.
    virtual bool HandlesDrag() const { return false; }
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    // Return on the focused selectable.
    virtual void OnSubmit() {}
    // Keys of this frame while focused; true when the selectable used them (then the UI system
    // does not treat Tab and Return itself).
    virtual bool OnKeyboard(const Input& /*in*/) { return false; }
    virtual void OnStateChanged(State /*from*/, State /*to*/, bool /*instant*/) {}
    // The colour of a state in `colors`.
    Color StateColor(State s) const;
    void SetState(State s, bool instant = false);
    // Recomputes the state from the pointer, focus and interactable flags.
    void EvaluateState(bool instant = false);

  protected:
    // Shows the state: the base tints `targetGraphic` with the state's colour over the fade.
    virtual void DoStateTransition(State s, bool instant);
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class UiSystem;
    State state_ = State::Normal;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;
    bool stateShown_ = false;
};

class Button : public Selectable {
  public:
    Event<> onClick;
    // Race tap buttons act on touch-down rather than release, so fast rhythms register.
    bool clickOnPress = false;
    // A back or close button: Escape presses it while a tap could reach it.
    bool cancel = false;
    void Click();
    void OnPointerDown(Vec2 screenPos) override;
    void OnPointerUp(Vec2 screenPos, bool inside) override;
    void OnSubmit() override { Click(); }
};

}  // namespace engine
