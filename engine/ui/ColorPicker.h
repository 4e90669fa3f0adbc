#pragma once
// A colour picker: a saturation-value area and a hue bar. The pointer (mouse or touch) sets the
// colour by tapping or dragging on either; with keyboard focus the arrows move the area's point
// or the hue, Return ends the pick and Escape cancels. The game sets the current colour (which
// also becomes the new one), reads both, gets one change callback while the player edits, and
// receives the end-pick event (the new colour with the picker's alpha) or the cancel event.
#include <functional>

#include "engine/Event.h"
#include "engine/ui/Ui.h"

namespace engine {

class World;
class GameObject;

struct Hsv {
    float h = 0, s = 0, v = 1;  // hue 0..1 (a full turn), saturation and value 0..1
};
Hsv RgbToHsv(Color c);
Color HsvToRgb(Hsv hsv, float alpha = 1);

class ColorPicker : public Behaviour {
  public:
    // Called whenever the player moves the area or the hue bar (one slot; the later set wins).
    std::function<void()> onColorChanged;
    Event<Color> onEndPick;
    Event<> onCancel;
    float alpha = 1;
    // Optional swatches showing the current and the new colour.
    Image* swatchCurrent = nullptr;
    Image* swatchNew = nullptr;

    void SetCurrentColor(Color c);
    Color currentColor() const { return current_; }
    Color newColor() const { return HsvToRgb(hsv_, alpha); }
    Hsv hsv() const { return hsv_; }
    // Player edits: the area's point (saturation, value) and the hue.
    void SetSaturationValue(float s, float v);
    void SetHue(float h);
    void EndPick() { onEndPick.Raise(newColor()); }
    void Cancel() { onCancel.Raise(); }

  protected:
    void Update() override;

  private:
    void Changed();
    Hsv hsv_;
    Color current_ = Color::White();
};

// Where the player edits a picker: its saturation-value square, or its hue bar (vertical, red
// at the top). Taps and drags set the value under the pointer; with focus the arrows step it
// (Left and Right saturation, Up and Down value on the square; Up and Down hue on the bar).
class ColorPickerField : public Selectable {
  public:
    ColorPicker* picker = nullptr;
    bool hueBar = false;
    float keyStep = 0.05f;      // square
    float hueStep = 1.0f / 36;  // bar
    bool HandlesDrag() const override { return true; }
    void OnPointerDown(Vec2 p) override;
    void OnDrag(Vec2 p) override;
    bool OnKeyboard(const Input& in) override;
    void OnSubmit() override;

  private:
    void SetFromPointer(Vec2 p);
};

// What the area and the bar draw: the colour field and a marker at the picker's value.
class ColorPickerGraphic : public Graphic {
  public:
    ColorPicker* picker = nullptr;
    bool hueBar = false;
    void Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) override;
};

// Builds a picker: the area (size.x - hueWidth - gap wide) with the hue bar at its right, both
// named under `name`, and a swatch strip below showing the current and the new colour.
ColorPicker* MakeColorPicker(World& w, GameObject* parent, const std::string& name, Vec2 anchor,
                             Vec2 pos, Vec2 size);

}  // namespace engine
