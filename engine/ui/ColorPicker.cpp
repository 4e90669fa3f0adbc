/*
 * Converts colours between RGB and HSV and runs an on-screen colour picker built from a
 * saturation/value square, a hue bar and two swatches. ColorPickerField turns pointer and key
 * input into SetSaturationValue or SetHue calls, which clamp the shared HSV state and fire
 * onColorChanged. ColorPickerGraphic reads that same state back on each Draw to paint the gradient
 * and its marker, and Update copies the current and new colours into the swatches. MakeColorPicker
 * builds the objects and points both parts at one ColorPicker.
 */
#include "engine/ui/ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/World.h"

namespace engine {

// Hue comes out as a fraction of a full turn, not in degrees. For (0.2, 0.4, 0.8) the largest
// channel is blue and d is 0.6, so h = 4 + (0.2 - 0.4) / 0.6 = 3.667, giving hue 0.611, saturation
// 0.75 and value 0.8.
Hsv RgbToHsv(Color c) {
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    const float d = mx - mn;
    Hsv o;
    o.v = mx;
    o.s = mx > 0 ? d / mx : 0;
    // With equal channels there is no hue to compute; leaving here also keeps the divisions by d
    // below from dividing by zero.
    if (d <= 0) return o;
    float h;
    if (mx == c.r)
        h = (c.g - c.b) / d;
    else if (mx == c.g)
        h = 2 + (c.b - c.r) / d;
    else
        h = 4 + (c.r - c.g) / d;
    h /= 6;
    // A red with more blue than green lands below zero: (1, 0, 0.5) gives -0.083, which wraps to
    // 0.917.
    o.h = h < 0 ? h + 1 : h;
    return o;
}

// Hue wraps, so 1 gives the same red as 0, while saturation and value are clamped. Hue 0.611 with
// 0.75 and 0.8 falls in sector 3 with f = 0.667, so p = 0.2 and q = 0.4, which returns (0.2, 0.4,
// 0.8).
Color HsvToRgb(Hsv hsv, float alpha) {
    const float h = (hsv.h - std::floor(hsv.h)) * 6;
    // Rounding can bring a tiny negative hue up to exactly 6 here; the remainder folds it back to
    // sector 0.
    const int i = static_cast<int>(h) % 6;
    const float f = h - std::floor(h);
    const float v = Clamp01(hsv.v), s = Clamp01(hsv.s);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p, alpha};
        case 1:
            return {q, v, p, alpha};
        case 2:
            return {p, v, t, alpha};
        case 3:
            return {p, q, v, alpha};
        case 4:
            return {t, p, v, alpha};
        default:
            return {v, p, q, alpha};
    }
}

// Sets the starting colour without firing onColorChanged, unlike the setters below.
void ColorPicker::SetCurrentColor(Color c) {
    current_ = c;
    const Hsv keepHue = hsv_;
    hsv_ = RgbToHsv(c);
    // Greys and black have no hue of their own: keep the bar where it was.
    if (hsv_.s <= 0 || hsv_.v <= 0) hsv_.h = keepHue.h;
    alpha = c.a;
}

void ColorPicker::SetSaturationValue(float s, float v) {
    hsv_.s = Clamp01(s);
    hsv_.v = Clamp01(v);
    Changed();
}

// Clamps instead of wrapping, so stepping past either end of the bar stops there.
void ColorPicker::SetHue(float h) {
    hsv_.h = Clamp01(h);
    Changed();
}

void ColorPicker::Changed() {
    if (onColorChanged) onColorChanged();
}

void ColorPicker::Update() {
    if (swatchCurrent) swatchCurrent->color = current_.WithAlpha(1);
    if (swatchNew) swatchNew->color = newColor().WithAlpha(1);
}

namespace {

RectF ScreenRectOf(const Behaviour& b) {
    const auto* rt = b.gameObject().GetComponent<RectTransform>();
    return rt ? rt->ScreenRect() : RectF{};
}

}  // namespace

void ColorPickerField::SetFromPointer(Vec2 p) {
    const RectF r = ScreenRectOf(*this);
    // The size check protects the divisions below. Positions outside the rect are fine, as the
    // setters clamp them.
    if (!picker || r.w <= 0 || r.h <= 0) return;
    if (hueBar)
        picker->SetHue((p.y - r.y) / r.h);
    else
        picker->SetSaturationValue((p.x - r.x) / r.w, 1 - (p.y - r.y) / r.h);
}

void ColorPickerField::OnPointerDown(Vec2 p) {
    if (IsInteractable()) SetFromPointer(p);
}

void ColorPickerField::OnDrag(Vec2 p) {
    if (IsInteractable() && isPointerDown()) SetFromPointer(p);
}

bool ColorPickerField::OnKeyboard(const Input& in) {
    if (!picker || !IsInteractable()) return false;
    if (in.GetKeyDown(Key::Escape)) {
        picker->Cancel();
        return true;
    }
    const float up = in.GetKeyDown(Key::Up) ? 1.0f : in.GetKeyDown(Key::Down) ? -1.0f : 0.0f;
    const float right = in.GetKeyDown(Key::Right) ? 1.0f : in.GetKeyDown(Key::Left) ? -1.0f : 0.0f;
    const Hsv h = picker->hsv();
    if (hueBar) {
        // Left and Right do nothing on the hue bar and are reported as unhandled.
        if (up == 0) return false;
        picker->SetHue(h.h - up * hueStep);  // up the bar is towards red
        return true;
    }
    if (up == 0 && right == 0) return false;
    picker->SetSaturationValue(h.s + right * keyStep, h.v + up * keyStep);
    return true;
}

void ColorPickerField::OnSubmit() {
    if (picker && IsInteractable()) picker->EndPick();
}

void ColorPickerGraphic::Draw(RenderBackend& r, const RectF& s, float alpha, float scale) {
    if (!picker || s.w <= 0 || s.h <= 0) return;
    const Hsv now = picker->hsv();
    std::vector<Vertex2D> v;
    std::vector<int> idx;
    auto quad = [&](Vec2 a, Vec2 b, Color ca, Color cb, Color cc, Color cd) {
        // a top-left, b bottom-right; colours clockwise from the top left.
        const int base = static_cast<int>(v.size());
        v.push_back({{a.x, a.y}, ca});
        v.push_back({{b.x, a.y}, cb});
        v.push_back({{b.x, b.y}, cc});
        v.push_back({{a.x, b.y}, cd});
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(base + k);
    };
    auto at = [&](Color c) { return c.WithAlpha(c.a * alpha); };
    Vec2 marker;
    if (hueBar) {
        // Twelve bands put an edge on every sixth of the hue range, where HsvToRgb changes slope,
        // so blending within a band stays exact.
        constexpr int kBands = 12;
        for (int i = 0; i < kBands; ++i) {
            const float y0 = s.y + s.h * static_cast<float>(i) / kBands;
            const float y1 = s.y + s.h * static_cast<float>(i + 1) / kBands;
            const Color c0 = at(HsvToRgb({static_cast<float>(i) / kBands, 1, 1}));
            const Color c1 = at(HsvToRgb({static_cast<float>(i + 1) / kBands, 1, 1}));
            quad({s.x, y0}, {s.x + s.w, y1}, c0, c0, c1, c1);
        }
        marker = {s.x + s.w * 0.5f, s.y + s.h * now.h};
    } else {
        // A grid, so the blend from white to the hue and down to black reads true.
        constexpr int kCells = 8;
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i) {
                // Colour at a grid corner: corner (2, 2) has saturation 0.25 and value 0.75.
                // Neighbouring cells compute the same corner colour, so no seam shows.
                auto col = [&](int ci, int cj) {
                    return at(HsvToRgb({now.h, static_cast<float>(ci) / kCells,
                                        1 - static_cast<float>(cj) / kCells}));
                };
                const Vec2 a{s.x + s.w * static_cast<float>(i) / kCells,
                             s.y + s.h * static_cast<float>(j) / kCells};
                const Vec2 b{s.x + s.w * static_cast<float>(i + 1) / kCells,
                             s.y + s.h * static_cast<float>(j + 1) / kCells};
                quad(a, b, col(i, j), col(i + 1, j), col(i + 1, j + 1), col(i, j + 1));
            }
        marker = {s.x + s.w * now.s, s.y + s.h * (1 - now.v)};
    }
    r.DrawTriangles(v, idx);
    // The marker: a dark ring round a light one, readable on any colour.
    const float k = std::max(1.0f, scale);
    if (hueBar) {
        r.FillRect({s.x - 4 * k, marker.y - 3 * k, s.w + 8 * k, 6 * k}, at({0.1f, 0.1f, 0.12f, 1}));
        r.FillRect({s.x - 2 * k, marker.y - 1.5f * k, s.w + 4 * k, 3 * k}, at(Color::White()));
    } else {
        // Squares of 16, 10 and 6 units are painted largest first, leaving two rings around the
        // new colour.
        r.FillRect({marker.x - 8 * k, marker.y - 8 * k, 16 * k, 16 * k},
                   at({0.1f, 0.1f, 0.12f, 1}));
        r.FillRect({marker.x - 5 * k, marker.y - 5 * k, 10 * k, 10 * k}, at(Color::White()));
        r.FillRect({marker.x - 3 * k, marker.y - 3 * k, 6 * k, 6 * k},
                   at(picker->newColor().WithAlpha(1)));
    }
}

ColorPicker* MakeColorPicker(World& w, GameObject* parent, const std::string& name, Vec2 anchor,
                             Vec2 pos, Vec2 size) {
    World::BuildScope scope(w);
    GameObject* root = w.CreateObject(name, parent);
    root->AddComponent<RectTransform>()->Place(anchor, pos, size);
    auto* picker = root->AddComponent<ColorPicker>();
    // For a 200 by 200 size the hue bar is 24 wide, the gap 10 and the swatches 28 high, which
    // leaves a 166 by 162 area; the bar starts at 176 and ends at 200.
    const float hueW = size.x * 0.12f, gap = size.x * 0.05f, swatchH = size.y * 0.14f;
    const float areaW = size.x - hueW - gap, areaH = size.y - swatchH - gap;

    // Graphic and field sit on one object and must get the same hue flag, or the drawing and the
    // input would disagree.
    auto field = [&](const char* n, Vec2 p, Vec2 sz, bool hue) {
        GameObject* go = w.CreateObject(name + n, root);
        go->AddComponent<RectTransform>()->Place({0, 1}, p, sz, {0, 1});
        auto* g = go->AddComponent<ColorPickerGraphic>();
        g->picker = picker;
        g->hueBar = hue;
        auto* f = go->AddComponent<ColorPickerField>();
        f->picker = picker;
        f->hueBar = hue;
        return go;
    };
    field("Area", {0, 0}, {areaW, areaH}, false);
    field("Hue", {areaW + gap, 0}, {hueW, areaH}, true);

    auto swatch = [&](const char* n, float x) {
        GameObject* go = w.CreateObject(name + n, root);
        go->AddComponent<RectTransform>()->Place({0, 0}, {x, 0}, {size.x * 0.5f, swatchH}, {0, 0});
        auto* img = go->AddComponent<Image>();
        img->raycastTarget = false;
        return img;
    };
    picker->swatchCurrent = swatch("Current", 0);
    picker->swatchNew = swatch("New", size.x * 0.5f);
    return picker;
}

}  // namespace engine
