/*
 * Lays out rects, draws the basic graphics and runs the shared state of controls. A RectTransform
 * resolves its anchors against its parent's rect, then maps through every parent's scale to canvas
 * units (y up) and last to window pixels (y down). Image and Text draw in those pixels,
 * multiplying their colour by the tint that Graphic fades over time. Selectable derives one state
 * from its flags and the groups above it, and starts those fades when the state changes. Rects are
 * worked out anew at each call, while Text caches its line breaks.
 */
#include "engine/ui/Ui.h"

#include <cmath>

#include "engine/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// ---- RectTransform

RectTransform& RectTransform::Stretch(float left, float bottom, float right, float top) {
    // With anchors on the parent's corners, sizeDelta is what the margins take away. Left 10 and
    // right 30 in a parent 200 wide give sizeDelta -40 and position -10: 160 wide, from 10 to 170.
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    return *this;
}

RectTransform& RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint) {
    // Equal anchors span nothing, so sizeDelta is the size itself.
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
    // Scale and offset on each axis only; rotation has no place in this mapping.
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
    // A root canvas skips its parent, since it fills the window wherever its object hangs in the
    // tree.
    if (p && !IsRootCanvasObject(rt.gameObject())) {
        if (auto* prt = p->GetComponent<RectTransform>()) return prt->LocalRect();
    }
    if (auto* c = rt.gameObject().GetComponent<Canvas>()) {
        Vec2 s = c->CanvasSize();
        return {0, 0, s.x, s.y};
    }
    // A parent without a RectTransform gives no rect, so the nearest canvas's full area stands in.
    if (Canvas* c = rt.canvas()) {
        Vec2 s = c->CanvasSize();
        return {0, 0, s.x, s.y};
    }
    return {0, 0, 1280, 720};
}

// Declared early because the two functions call each other, climbing one parent at a time until a
// root canvas or a parent without a RectTransform.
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
    // The offset keeps the pivot still: with the pivot at 50 and scale 2 it is -50, so 50 maps to
    // 50 and 60 to 70.
    Affine own{s.x, s.y, pivot.x - pivot.x * s.x, pivot.y - pivot.y * s.y};
    // Own mapping first, then the parent's, so the parent's scale also multiplies this object's
    // offset.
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
    // On x, a parent 200 wide with anchors 0.25 and 0.75 gives 50 to 150. A sizeDelta of -20 makes
    // the width 80, and a centred pivot at 100 puts the left edge at 60.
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
    // A negative scale swaps the corners, so the rect is rebuilt from the smaller ones with a
    // positive size.
    return {std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x),
            std::abs(p1.y - p0.y)};
}

RectF RectTransform::ScreenRect() const {
    Canvas* c = canvas();
    float k = c ? c->ScaleFactor() : 1.0f;
    Vec2 cs = c ? c->CanvasSize() : Vec2{1280, 720};
    RectF r = CanvasRect();
    // The canvas measures up from the bottom and the window down from the top, so the rect's top
    // edge becomes its y. On a 720 high canvas at factor 1.5, y 20 with height 50 gives (720 - 70)
    // * 1.5 = 975.
    return {r.x * k, (cs.y - (r.y + r.h)) * k, r.w * k, r.h * k};
}

// ---- Canvas

float Canvas::ScaleFactor() const {
    Vec2 screen = world().ui().ScreenSize();
    // Guards the logarithms below and the divisions by this factor elsewhere.
    if (referenceSize.x <= 0 || referenceSize.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // Blending logarithms treats doubling and halving as equal and opposite. Twice the reference
    // width at the same height gives 1 and 0, and an even match gives 2^0.5, about 1.41.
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
    // Indices count from the vertices already there, so several shapes can share one list.
    int b = static_cast<int>(v.size());
    v.push_back({{r.x, r.y}, c});
    v.push_back({{r.x + r.w, r.y}, c});
    v.push_back({{r.x + r.w, r.y + r.h}, c});
    v.push_back({{r.x, r.y + r.h}, c});
    idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

void AddRounded(std::vector<Vertex2D>& v, std::vector<int>& idx, RectF r, float rad, Color c) {
    // Limited to half the shorter side, or opposite corners would overlap; a large radius
    // therefore gives a pill.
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
    // With y downwards -90 degrees points up, so the arcs run top right, bottom right, bottom
    // left, top left. This order must match the corners above.
    const float start[4] = {-90, 0, 90, 180};
    constexpr int kSeg = 6;
    int first = static_cast<int>(v.size());
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s <= kSeg; ++s) {
            float a = (start[k] + 90.0f * s / kSeg) * kDeg2Rad;
            v.push_back({{corners[k].x + std::cos(a) * rad, corners[k].y + std::sin(a) * rad}, c});
        }
    int last = static_cast<int>(v.size()) - 1;
    // The straight edges need no vertices of their own: joining one arc's last point to the next
    // one's first makes them.
    for (int i = first; i < last; ++i) idx.insert(idx.end(), {center, i, i + 1});
    // Closes the gap between the last rim point and the first.
    idx.insert(idx.end(), {center, last, first});
}

void AddFan(std::vector<Vertex2D>& v, std::vector<int>& idx, RectF r, Color c, float fromDeg,
            float sweepDeg) {
    int center = static_cast<int>(v.size());
    Vec2 m{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    v.push_back({m, c});
    // About one segment per 8 degrees: a full circle gets 45, and a small sweep still gets 3.
    int seg = std::max(3, static_cast<int>(std::abs(sweepDeg) / 8));
    for (int s = 0; s <= seg; ++s) {
        float a = (fromDeg + sweepDeg * s / seg) * kDeg2Rad;
        // Separate half width and half height make an ellipse when the box is not square.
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
        // Filling from the right moves the left edge: 200 wide at 0.25 starts 150 further in and
        // is 50 wide.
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
    // The outline is a larger shape added before the body, so the body covers all but its rim. It
    // follows the box already cut by the fill.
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
            // A plain rectangle without an outline needs no vertex lists.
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
            // Points right, with its tip halfway down the right edge.
            v.push_back({{box.x, box.y}, c});
            v.push_back({{box.x + box.w, box.y + box.h * 0.5f}, c});
            v.push_back({{box.x, box.y + box.h}, c});
            idx.insert(idx.end(), {b, b + 1, b + 2});
            break;
        }
    }
    r.DrawTriangles(v, idx);
}

namespace {
// One unbreakable piece of a line: a word with its trailing spaces, or one Japanese character
// with any closing punctuation after it.
std::vector<std::string> BreakUnits(const std::string& s) {
    auto cpLen = [](unsigned char c) {
        // The first byte's high bits give the character's length. A byte that fits no pattern
        // counts as 1, so broken text still moves the loop on.
        return c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    };
    auto closing = [](const std::string& cp) {
        // Small kana and the long vowel mark are listed too, since they should not begin a line.
        static const char* kClose[] = {"。", "、", "！", "？", "」", "』", "）", "ー",
                                       "…",  "ッ", "ャ", "ュ", "ョ", "っ", "ゃ", "ゅ",
                                       "ょ", "!",  "?",  ".",  ",",  ")",  ":",  ";"};
        for (const char* c : kClose)
            if (cp == c) return true;
        return false;
    };
    std::vector<std::string> units;
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::string u;
        // A run of ASCII up to the next space is one unit, so "Hello, world" gives "Hello, " and
        // "world".
        if (c < 0x80 && c != ' ') {
            while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80 && s[i] != ' ')
                u += s[i++];
        } else {
            // The cap at the remaining bytes keeps a character cut off at the end of the string in
            // range.
            std::size_t n = std::min<std::size_t>(cpLen(c), s.size() - i);
            u = s.substr(i, n);
            i += n;
        }
        while (i < s.size() && s[i] == ' ') u += s[i++];
        // Closing punctuation stays with what it closes.
        while (i < s.size()) {
            std::size_t n =
                std::min<std::size_t>(cpLen(static_cast<unsigned char>(s[i])), s.size() - i);
            std::string next = s.substr(i, n);
            if (!closing(next) || next == " ") break;
            u += next;
            i += n;
        }
        // Spaces after closing punctuation arrive as a unit of their own and join the one before,
        // so they do not open a line. Only spaces that begin the paragraph stay separate.
        if (!units.empty() && !u.empty() && u[0] == ' ')
            units.back() += u;
        else
            units.push_back(std::move(u));
    }
    return units;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
}  // namespace

std::vector<std::string> Text::WrapLines(RenderBackend& r, const std::string& text, float px,
                                         bool bold, float width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The "or equal" lets empty text give one empty line, and a final newline one more.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string para =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line;
        for (const std::string& u : BreakUnits(para)) {
            std::string trial = line + u;
            // Trailing spaces do not count towards the width. A unit too wide for the box still
            // gets a line of its own and is not split.
            if (!line.empty() && r.MeasureText(TrimRight(trial), px, bold).x > width) {
                lines.push_back(TrimRight(line));
                line = u;
            } else {
                line = std::move(trial);
            }
        }
        lines.push_back(TrimRight(line));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

const Text::Layout& Text::LayOut(RenderBackend& r, float width, float height, float px) {
    // Wrapping depends on the box's size relative to the font's; a box that scales with its
    // text (a dialog popping open) keeps its lines and is not measured again.
    const float wr = px > 0 ? std::round(width / px * 100) / 100 : 0;
    const float hr = px > 0 ? std::round(height / px * 100) / 100 : 0;
    if (layout_.text == text && layout_.backend == r.serial() && layout_.width == wr &&
        layout_.boxH == hr && layout_.bold == bold && layout_.fit == resizeTextForBestFit &&
        layout_.wrap == wrap) {
        // The cache holds sizes as fractions of px. Text fitted from 30 to 24 stores 0.8, so at 60
        // in a box twice as large it is drawn at 48.
        layout_.usedPx = layout_.px * px;
        layout_.lineH = layout_.lineH0 * px;
        return layout_;
    }
    layout_ = {};
    layout_.text = text;
    layout_.backend = r.serial();
    layout_.width = wr;
    layout_.boxH = hr;
    layout_.bold = bold;
    layout_.fit = resizeTextForBestFit;
    layout_.wrap = wrap;
    float use = px;
    // The minimum scales with the canvas: 10 for a font size of 20 becomes 20 when px is 40. It
    // does not exceed px, so the loop below starts at or above it.
    float minPx = std::min(px, resizeTextMinSize * (fontSize > 0 ? px / fontSize : 1.0f));
    float lineH = px;
    while (true) {
        // Broken again at every size, because smaller text fits more on a line. Without wrapping,
        // the huge width leaves only the text's own newlines.
        layout_.lines = WrapLines(r, text, use, bold, wrap ? width : 1e9f);
        lineH = std::max(use, r.MeasureText("Ag", use, bold).y) * lineSpacing;
        // At the minimum size the lines are kept even if they overflow.
        if (!resizeTextForBestFit || use <= minPx) break;
        // Half a pixel of tolerance keeps rounding in the measurements from shrinking text that
        // fits.
        bool fits = lineH * layout_.lines.size() <= height + 0.5f;
        for (const std::string& l : layout_.lines)
            if (r.MeasureText(l, use, bold).x > width + 0.5f) fits = false;
        if (fits) break;
        // Shrinks by 6 percent but at least one pixel, so 40 goes to 37.6. The minimum step makes
        // sure the loop ends.
        use = std::max(minPx, use - std::max(1.0f, use * 0.06f));
    }
    layout_.px = px > 0 ? use / px : 1;
    layout_.lineH0 = px > 0 ? lineH / px : 1;
    layout_.usedPx = use;
    layout_.lineH = lineH;
    return layout_;
}

void Text::Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) {
    if (text.empty()) return;
    Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * alpha};
    if (c.a <= 0.001f) return;
    const Layout& l = LayOut(r, screen.w, screen.h, fontSize * scale);
    const int a = static_cast<int>(alignment);
    // Relies on TextAlign listing three columns per row, rows from top to bottom: value 5 is
    // column 2, row 1, which is right-aligned at middle height.
    const int col = a % 3, row = a / 3;
    const float total = l.lineH * l.lines.size();
    float y = screen.y;
    if (row == 1) y = screen.y + (screen.h - total) * 0.5f;
    if (row == 2) y = screen.y + screen.h - total;
    // Each line sits in its own row box, aligned on its own.
    const TextAlign lineAlign = static_cast<TextAlign>(3 + col);
    const float px = l.usedPx;
    // A row box made wide enough on the far side that the backend never wraps a line again.
    auto widen = [col](RectF b) {
        constexpr float kWide = 8192;
        if (col == 0) {
            b.w += kWide;
        } else if (col == 2) {
            b.x -= kWide;
            b.w += kWide;
        } else {
            // Moving left by half the added width keeps the centre where it was.
            b.x -= kWide * 0.5f;
            b.w += kWide;
        }
        return b;
    };
    for (const std::string& line : l.lines) {
        RectF box{screen.x, y, screen.w, l.lineH};
        if (!line.empty()) {
            // Drawn before the line so that it lies underneath, offset by 6 percent of the font
            // size.
            if (shadowColor.a > 0) {
                RectF s = box;
                s.x += px * 0.06f;
                s.y += px * 0.06f;
                r.DrawText(line, widen(s), px, shadowColor.WithAlpha(shadowColor.a * alpha),
                           lineAlign, bold, 1);
            }
            r.DrawText(line, widen(box), px, c, lineAlign, bold, 1);
        }
        // Empty lines draw nothing but still take up their height.
        y += l.lineH;
    }
}

// ---- Graphic tint fades

void Graphic::CrossFadeTint(Color target, float duration, bool ignoreTimeScale) {
    // An inactive object gets no updates to advance a fade, so the target is set at once.
    if (duration <= 0 || !gameObject().activeInHierarchy()) {
        tint = target;
        fading_ = false;
        return;
    }
    if (fading_ && fadeTo_ == target) return;  // already on its way there
    // Starts from the tint shown now, so interrupting a fade causes no jump.
    fadeFrom_ = tint;
    fadeTo_ = target;
    fadeRealtime_ = ignoreTimeScale;
    // Update must read the same clock that is stored here, hence the saved flag.
    fadeStart_ = ignoreTimeScale ? world().time().unscaledTime : world().time().frameTime;
    fadeDuration_ = duration;
    fading_ = true;
}

void Graphic::Update() {
    if (!fading_) return;
    double now = fadeRealtime_ ? world().time().unscaledTime : world().time().frameTime;
    float t = static_cast<float>((now - fadeStart_) / fadeDuration_);
    if (t >= 1) {
        // Sets the exact target, so no rounding is left from the blend.
        tint = fadeTo_;
        fading_ = false;
        return;
    }
    tint = Lerp(fadeFrom_, fadeTo_, std::max(0.0f, t));
}

// ---- Selectable and Button

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // Starts at this object and climbs. One disabled group blocks the control, unless a nearer
    // group that is itself interactable ignores its parents and ends the search.
    for (const GameObject* o = &gameObject(); o; o = o->parent()) {
        auto* g = o->GetComponent<CanvasGroup>();
        if (g && g->isActiveAndEnabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

Color Selectable::StateColor(State s) const {
    switch (s) {
        case State::Normal:
            return colors.normal;
        case State::Highlighted:
            return colors.highlighted;
        case State::Pressed:
            return colors.pressed;
        case State::Selected:
            return colors.selected;
        case State::Disabled:
            return colors.disabled;
    }
    return Color::White();
}

void Selectable::SetState(State s, bool instant) {
    // The first call goes through even for Normal, the initial look, because nothing has been
    // shown yet.
    if (s == state_ && stateShown_) return;
    State from = state_;
    // Stored before the hooks run, so a hook that asks for the same state again returns at the
    // check above.
    state_ = s;
    stateShown_ = true;
    DoStateTransition(s, instant);
    if (from != s) OnStateChanged(from, s, instant);
}

void Selectable::DoStateTransition(State s, bool instant) {
    if (targetGraphic)
        targetGraphic->CrossFadeTint(StateColor(s), instant ? 0 : colors.fadeDuration);
}

void Selectable::EvaluateState(bool instant) {
    // The order is the priority: disabled beats pressed, pressed beats selected, selected beats
    // highlighted. Dragging off a pressed control therefore shows it selected if it has focus,
    // otherwise normal.
    State s = State::Normal;
    if (!IsInteractable())
        s = State::Disabled;
    else if (pointerDown_ && pointerInside_)
        s = State::Pressed;
    else if (hasSelection_)
        s = State::Selected;
    else if (pointerInside_)
        s = State::Highlighted;
    SetState(s, instant);
}

void Selectable::Update() {
    // Groups and flags above may change without telling us; the state follows them.
    EvaluateState(!stateShown_);
}

void Selectable::OnEnable() {
    EvaluateState(true);
}

void Selectable::OnDisable() {
    // Cleared so that a control enabled again does not come back pressed, highlighted or focused.
    pointerInside_ = false;
    pointerDown_ = false;
    hasSelection_ = false;
}

void Button::Click() {
    // Checked at the click itself, since a group may have been disabled after the last state
    // update.
    if (IsInteractable()) onClick.Raise();
}

void Button::OnPointerDown(Vec2) {
    // The flag picks press or release, and the opposite test in OnPointerUp keeps one tap from
    // clicking twice.
    if (clickOnPress) Click();
}

void Button::OnPointerUp(Vec2, bool inside) {
    if (inside && !clickOnPress) Click();
}

}  // namespace engine
