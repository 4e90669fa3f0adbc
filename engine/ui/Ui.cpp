#include "engine/ui/Ui.h"

#include <cmath>

#include "engine/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// ---- RectTransform

RectTransform& RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    return *this;
}

RectTransform& RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    sizeDelta = size;
    pivot = pivotPoint;
    return *this;
}

Canvas* RectTransform::canvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

namespace {
// Maps a parent's unscaled local rect space to canvas coordinates.
struct Affine {
    float sx = 1, sy = 1, ox = 0, oy = 0;
    Vec2 Apply(Vec2 p) const { return {p.x * sx + ox, p.y * sy + oy}; }
};

// A canvas with no canvas above it lays out against the whole window.
bool IsRootCanvasObject(const GameObject& go) {
    if (!go.GetComponent<Canvas>()) return false;
    for (GameObject* p = go.parent(); p; p = p->parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

RectF ParentLocalRect(const RectTransform& rt) {
    GameObject* p = rt.gameObject().parent();
    if (p && !IsRootCanvasObject(rt.gameObject())) {
        if (auto* prt = p->GetComponent<RectTransform>()) return prt->LocalRect();
    }
    if (auto* c = rt.gameObject().GetComponent<Canvas>()) {
        Vec2 s = c->CanvasSize();
        return {0, 0, s.x, s.y};
    }
    if (Canvas* c = rt.canvas()) {
        Vec2 s = c->CanvasSize();
        return {0, 0, s.x, s.y};
    }
    return {0, 0, 1280, 720};
}

Affine ToCanvas(const RectTransform& rt);

Affine ParentToCanvas(const RectTransform& rt) {
    GameObject* p = rt.gameObject().parent();
    if (p && !IsRootCanvasObject(rt.gameObject())) {
        if (auto* prt = p->GetComponent<RectTransform>()) return ToCanvas(*prt);
    }
    return {};
}

// This object's own local space (its LocalRect's frame) to canvas, including its scale about
// its pivot.
Affine ToCanvas(const RectTransform& rt) {
    Affine parent = ParentToCanvas(rt);
    RectF r = rt.LocalRect();
    Vec3 s = rt.transform().localScale;
    Vec2 pivot{r.x + r.w * rt.pivot.x, r.y + r.h * rt.pivot.y};
    Affine own{s.x, s.y, pivot.x - pivot.x * s.x, pivot.y - pivot.y * s.y};
    return {parent.sx * own.sx, parent.sy * own.sy, parent.sx * own.ox + parent.ox,
            parent.sy * own.oy + parent.oy};
}
}  // namespace

RectF RectTransform::LocalRect() const {
    if (IsRootCanvasObject(gameObject())) {
        Vec2 s = gameObject().GetComponent<Canvas>()->CanvasSize();
        return {0, 0, s.x, s.y};
    }
    RectF p = ParentLocalRect(*this);
    float ax0 = p.x + anchorMin.x * p.w, ax1 = p.x + anchorMax.x * p.w;
    float ay0 = p.y + anchorMin.y * p.h, ay1 = p.y + anchorMax.y * p.h;
    float w = (ax1 - ax0) + sizeDelta.x;
    float h = (ay1 - ay0) + sizeDelta.y;
    float px = Lerp(ax0, ax1, pivot.x) + anchoredPosition.x;
    float py = Lerp(ay0, ay1, pivot.y) + anchoredPosition.y;
    return {px - pivot.x * w, py - pivot.y * h, w, h};
}

RectF RectTransform::CanvasRect() const {
    RectF r = LocalRect();
    Affine a = ToCanvas(*this);
    Vec2 p0 = a.Apply({r.x, r.y});
    Vec2 p1 = a.Apply({r.x + r.w, r.y + r.h});
    return {std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x),
            std::abs(p1.y - p0.y)};
}

RectF RectTransform::ScreenRect() const {
    Canvas* c = canvas();
    float k = c ? c->ScaleFactor() : 1.0f;
    Vec2 cs = c ? c->CanvasSize() : Vec2{1280, 720};
    RectF r = CanvasRect();
    return {r.x * k, (cs.y - (r.y + r.h)) * k, r.w * k, r.h * k};
}

// ---- Canvas

float Canvas::ScaleFactor() const {
    Vec2 screen = world().ui().ScreenSize();
    if (referenceSize.x <= 0 || referenceSize.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float lw = std::log2(screen.x / referenceSize.x);
    float lh = std::log2(screen.y / referenceSize.y);
    return std::pow(2.0f, Lerp(lw, lh, matchWidthOrHeight));
}

Vec2 Canvas::CanvasSize() const {
    Vec2 screen = world().ui().ScreenSize();
    float k = ScaleFactor();
    return {screen.x / k, screen.y / k};
}

// ---- Image

namespace {
void AddQuad(std::vector<Vertex2D>& v, std::vector<int>& idx, RectF r, Color c) {
    int b = static_cast<int>(v.size());
    v.push_back({{r.x, r.y}, c});
    v.push_back({{r.x + r.w, r.y}, c});
    v.push_back({{r.x + r.w, r.y + r.h}, c});
    v.push_back({{r.x, r.y + r.h}, c});
    idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

void AddRounded(std::vector<Vertex2D>& v, std::vector<int>& idx, RectF r, float rad, Color c) {
    rad = std::min({rad, r.w * 0.5f, r.h * 0.5f});
    if (rad <= 0.5f) {
        AddQuad(v, idx, r, c);
        return;
    }
    int center = static_cast<int>(v.size());
    v.push_back({{r.x + r.w * 0.5f, r.y + r.h * 0.5f}, c});
    const Vec2 corners[4] = {{r.x + r.w - rad, r.y + rad},
                             {r.x + r.w - rad, r.y + r.h - rad},
                             {r.x + rad, r.y + r.h - rad},
                             {r.x + rad, r.y + rad}};
    const float start[4] = {-90, 0, 90, 180};
    constexpr int kSeg = 6;
    int first = static_cast<int>(v.size());
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s <= kSeg; ++s) {
            float a = (start[k] + 90.0f * s / kSeg) * kDeg2Rad;
            v.push_back({{corners[k].x + std::cos(a) * rad, corners[k].y + std::sin(a) * rad}, c});
        }
    int last = static_cast<int>(v.size()) - 1;
    for (int i = first; i < last; ++i) idx.insert(idx.end(), {center, i, i + 1});
    idx.insert(idx.end(), {center, last, first});
}

void AddFan(std::vector<Vertex2D>& v, std::vector<int>& idx, RectF r, Color c, float fromDeg,
            float sweepDeg) {
    int center = static_cast<int>(v.size());
    Vec2 m{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    v.push_back({m, c});
    int seg = std::max(3, static_cast<int>(std::abs(sweepDeg) / 8));
    for (int s = 0; s <= seg; ++s) {
        float a = (fromDeg + sweepDeg * s / seg) * kDeg2Rad;
        v.push_back({{m.x + std::cos(a) * r.w * 0.5f, m.y + std::sin(a) * r.h * 0.5f}, c});
    }
    for (int s = 0; s < seg; ++s) idx.insert(idx.end(), {center, center + 1 + s, center + 2 + s});
}
}  // namespace

void Image::Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) {
    Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * alpha};
    if (c.a <= 0.001f) return;
    RectF box = screen;
    float fill = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fillMethod == FillMethod::Horizontal) {
        float w = box.w * fill;
        if (fillOrigin == 1) box.x += box.w - w;
        box.w = w;
    } else if (fillMethod == FillMethod::Vertical) {
        float h = box.h * fill;
        if (fillOrigin == 0) box.y += box.h - h;  // from the bottom on screen
        box.h = h;
    }
    if (box.w <= 0 || box.h <= 0) return;
    std::vector<Vertex2D> v;
    std::vector<int> idx;
    if (outlineWidth > 0 && outlineColor.a > 0) {
        float ow = outlineWidth * scale;
        RectF o{box.x - ow, box.y - ow, box.w + 2 * ow, box.h + 2 * ow};
        Color oc = outlineColor.WithAlpha(outlineColor.a * alpha);
        if (shape == ImageShape::Circle)
            AddFan(v, idx, o, oc, 0, 360);
        else if (shape == ImageShape::Rounded)
            AddRounded(v, idx, o, (cornerRadius + outlineWidth) * scale, oc);
        else
            AddQuad(v, idx, o, oc);
    }
    switch (shape) {
        case ImageShape::Rect:
            if (idx.empty()) {
                r.FillRect(box, c);
                return;
            }
            AddQuad(v, idx, box, c);
            break;
        case ImageShape::Rounded:
            AddRounded(v, idx, box, cornerRadius * scale, c);
            break;
        case ImageShape::Circle:
            if (fillMethod == FillMethod::Radial360)
                AddFan(v, idx, box, c, -90, 360 * fill);
            else
                AddFan(v, idx, box, c, 0, 360);
            break;
        case ImageShape::Triangle: {
            int b = static_cast<int>(v.size());
            v.push_back({{box.x, box.y}, c});
            v.push_back({{box.x + box.w, box.y + box.h * 0.5f}, c});
            v.push_back({{box.x, box.y + box.h}, c});
            idx.insert(idx.end(), {b, b + 1, b + 2});
            break;
        }
    }
    r.DrawTriangles(v, idx);
}

void Text::Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) {
    if (text.empty()) return;
    Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * alpha};
    if (c.a <= 0.001f) return;
    float px = fontSize * scale;
    if (shadowColor.a > 0) {
        RectF s = screen;
        s.x += px * 0.06f;
        s.y += px * 0.06f;
        r.DrawText(text, s, px, shadowColor.WithAlpha(shadowColor.a * alpha), alignment, bold,
                   lineSpacing);
    }
    r.DrawText(text, screen, px, c, alignment, bold, lineSpacing);
}

// ---- Selectable and Button

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const GameObject* o = &gameObject(); o; o = o->parent()) {
        auto* g = o->GetComponent<CanvasGroup>();
        if (g && g->isActiveAndEnabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

void Selectable::SetState(State s, bool instant) {
    if (s == state_) return;
    State from = state_;
    state_ = s;
    if (targetGraphic) {
        switch (s) {
            case State::Normal:
                targetGraphic->tint = colors.normal;
                break;
            case State::Highlighted:
                targetGraphic->tint = colors.highlighted;
                break;
            case State::Pressed:
                targetGraphic->tint = colors.pressed;
                break;
            case State::Selected:
                targetGraphic->tint = colors.selected;
                break;
            case State::Disabled:
                targetGraphic->tint = colors.disabled;
                break;
        }
    }
    OnStateChanged(from, s, instant);
}

void Selectable::Update() {
    bool on = IsInteractable();
    if (!on && state_ != State::Disabled) SetState(State::Disabled, true);
    if (on && state_ == State::Disabled) SetState(State::Normal, true);
}

void Button::Click() {
    if (IsInteractable()) onClick.Raise();
}

void Button::OnPointerDown(Vec2) {
    SetState(State::Pressed);
    if (clickOnPress) Click();
}

void Button::OnPointerUp(Vec2, bool inside) {
    SetState(IsInteractable() ? State::Normal : State::Disabled);
    if (inside && !clickOnPress) Click();
}

}  // namespace engine
