/*
 * Draws the canvases, finds what lies under a point, and turns a frame's pointer events and keys
 * into state flags and hook calls on selectables. Drawing and hit-testing walk the same sorted
 * canvases and object trees, one bottom up and the other looking for the topmost hit. ProcessInput
 * routes the pointer events first, then offers the keys to the focused selectable before acting on
 * them itself. Hover, focus and presses are remembered through Held, whose get() yields null once
 * the selectable is gone. Keyboard focus and Tap rely on the same hit test as a real tap, so a
 * covered widget can't be reached by either.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/Device.h"
#include "engine/World.h"
#include "engine/render/RenderBackend.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"

namespace engine {

Vec2 UiSystem::ScreenSize() const {
    if (auto* r = world_.renderBackend()) return r->OutputSize();
    return world_.device().screenSize();
}

// Multiplies the groups from the object upward: 0.5 inside 0.8 gives 0.4. A group with
// ignoreParentGroups still counts its own alpha and then ends the walk, so the same pair would
// give 0.5.
float UiSystem::GroupAlpha(const GameObject& go) {
    float a = 1;
    for (const GameObject* o = &go; o; o = o->parent()) {
        auto* g = o->GetComponent<CanvasGroup>();
        if (g && g->isActiveAndEnabled()) {
            a *= g->alpha;
            if (g->ignoreParentGroups) break;
        }
    }
    return a;
}

bool UiSystem::GroupsAllowRaycast(const GameObject& go) {
    for (const GameObject* o = &go; o; o = o->parent()) {
        auto* g = o->GetComponent<CanvasGroup>();
        if (g && g->isActiveAndEnabled()) {
            // Tested before ignoreParentGroups, so a group that ignores its parents can still
            // refuse taps itself.
            if (!g->blocksRaycasts) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

std::vector<Canvas*> UiSystem::SortedCanvases() const {
    std::vector<Canvas*> all = world_.FindObjectsOfType<Canvas>();
    // Only root canvases draw; nested canvases are part of their parent's tree.
    // A canvas under a plain object (the managers' fade layer, say) is a root canvas too.
    std::erase_if(all, [](Canvas* c) {
        if (!c->isActiveAndEnabled()) return true;
        for (GameObject* p = c->gameObject().parent(); p; p = p->parent())
            if (p->GetComponent<Canvas>()) return true;
        return false;
    });
    // Ascending order puts the topmost canvas last, which is why the hit test, Tab order and
    // cancel search iterate in reverse. The stable sort leaves canvases of equal order as the
    // world listed them.
    std::stable_sort(all.begin(), all.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return all;
}

// ---- held selectables

Selectable* UiSystem::Held::get() const {
    // The token must be tested before anything reads through `s`, since an expired one means the
    // pointer may dangle. destroyed() then covers a component marked as destroyed while its
    // object's token is still alive.
    if (!s || life.expired() || s->destroyed()) return nullptr;
    return s;
}

void UiSystem::Held::Set(Selectable* sel) {
    s = sel;
    // The token is weak, so holding a selectable here does not keep its object alive.
    life = sel ? sel->gameObject().lifeToken() : std::weak_ptr<const void>{};
}

// ---- drawing

namespace {
RectF Intersect(const RectF& a, const RectF& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rects that don't meet give a zero size, not a negative one: spans 0 to 10 and 20 to 30 would
    // give a width of -10, which becomes 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool HasMask(const GameObject& o) {
    auto* m = o.GetComponent<RectMask2D>();
    // enabled() is enough because both callers have already returned for objects that are inactive
    // in the hierarchy.
    return m && m->enabled();
}
}  // namespace

// Draws each canvas depth first, a parent before its children and siblings in order, so later ones
// land on top. Raycast depends on this same order.
void UiSystem::Render(RenderBackend& backend) {
    for (Canvas* c : SortedCanvases()) {
        float k = c->ScaleFactor();
        std::vector<RectF> clips;
        std::function<void(GameObject*)> draw = [&](GameObject* o) {
            if (!o->activeInHierarchy()) return;
            auto* rt = o->GetComponent<RectTransform>();
            bool masked = false;
            if (rt) {
                float alpha = GroupAlpha(*o);
                // This also skips descendants whose own group ignores its parents. Raycast makes
                // no alpha check, so a faded-out group takes taps until its blocksRaycasts is off.
                if (alpha <= 0.001f) return;  // a hidden group hides its children too
                RectF screen = rt->ScreenRect();
                Vec3 s = rt->transform().lossyScale();
                for (auto& comp : o->components())
                    if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->isActiveAndEnabled())
                        g->Draw(backend, screen, alpha, k * std::abs(s.y));
                // The clip is set after the object's own graphics are drawn, so it limits only the
                // children. Nested masks intersect, so an inner one can't show more than the outer
                // one allows.
                if (HasMask(*o)) {
                    RectF clip = clips.empty() ? screen : Intersect(clips.back(), screen);
                    clips.push_back(clip);
                    backend.SetClip(&clips.back());
                    masked = true;
                }
            }
            for (std::size_t i = 0; i < o->ChildCount(); ++i) draw(o->GetChild(i));
            // Puts back the enclosing clip so that the next sibling isn't cut by this mask. The
            // outermost mask ends with a null clip, which leaves the next canvas and the focus
            // ring unclipped.
            if (masked) {
                clips.pop_back();
                backend.SetClip(clips.empty() ? nullptr : &clips.back());
            }
        };
        draw(&c->gameObject());
    }
    // Keyboard users see where the focus is.
    Selectable* f = focusFromKeyboard_ ? selected_.get() : nullptr;
    // A focused selectable covered by something else keeps the focus but shows no ring.
    if (f && Reachable(f)) {
        if (auto* rt = f->gameObject().GetComponent<RectTransform>()) {
            RectF r = rt->ScreenRect();
            float k = f->gameObject().GetComponentInParent<Canvas>()
                          ? f->gameObject().GetComponentInParent<Canvas>()->ScaleFactor()
                          : 1.0f;
            // The ring scales with the canvas but stays at least 2 pixels thick: at a factor of
            // 0.4, 4 units would be 1.6 pixels, so 2 is used.
            float pad = 6 * k, w = std::max(2.0f, 4 * k);
            RectF o{r.x - pad, r.y - pad, r.w + 2 * pad, r.h + 2 * pad};
            Color ring{1.0f, 0.84f, 0.1f, 0.95f};
            backend.FillRect({o.x, o.y, o.w, w}, ring);
            backend.FillRect({o.x, o.y + o.h - w, o.w, w}, ring);
            // The side bars stop short of the top and bottom bars, so the slightly transparent
            // colour isn't blended twice at the corners.
            backend.FillRect({o.x, o.y + w, w, o.h - 2 * w}, ring);
            backend.FillRect({o.x + o.w - w, o.y + w, w, o.h - 2 * w}, ring);
        }
    }
}

// Returns the topmost raycast target at a window point, or null. Within a canvas each later hit
// replaces the earlier one; the first canvas from the top with a hit ends the search, and one
// without an active raycaster lets the point through to those below.
Graphic* UiSystem::Raycast(Vec2 p) const {
    auto canvases = SortedCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* c = *it;
        auto* ray = c->gameObject().GetComponent<GraphicRaycaster>();
        if (!ray || !ray->isActiveAndEnabled()) continue;  // no input switch, or switched off
        Graphic* hit = nullptr;
        std::function<void(GameObject*)> walk = [&](GameObject* o) {
            if (!o->activeInHierarchy()) return;
            if (!GroupsAllowRaycast(*o)) return;
            if (auto* rt = o->GetComponent<RectTransform>()) {
                RectF r = rt->ScreenRect();
                bool inside = r.Contains(p);
                for (auto& comp : o->components())
                    if (auto* g = dynamic_cast<Graphic*>(comp.get());
                        g && g->isActiveAndEnabled() && g->raycastTarget)
                        if (inside) hit = g;         // later siblings draw on top
                // Without a mask the children are still walked when the point is outside, because
                // they may extend beyond their parent's rect.
                if (!inside && HasMask(*o)) return;  // clipped away below the mask
            }
            for (std::size_t i = 0; i < o->ChildCount(); ++i) walk(o->GetChild(i));
        };
        walk(&c->gameObject());
        if (hit) return hit;
    }
    return nullptr;
}

// A hit on a label or icon resolves to the selectable above it in the hierarchy. If that one isn't
// interactable, or there is none, the result is null and nothing underneath is tried, so the tap
// is swallowed.
Selectable* UiSystem::SelectableAt(Vec2 p) const {
    Graphic* g = Raycast(p);
    if (!g) return nullptr;
    auto* s = g->gameObject().GetComponentInParent<Selectable>();
    return s && s->IsInteractable() ? s : nullptr;
}

// ---- pointer routing

void UiSystem::SetHovered(Selectable* s) {
    Selectable* old = hovered_.get();
    if (old == s) return;
    if (old) {
        old->pointerInside_ = false;
        old->EvaluateState();
    }
    hovered_.Set(s);
    if (s) {
        s->pointerInside_ = true;
        s->EvaluateState();
    }
}

void UiSystem::PointerDown(int id, Vec2 p) {
    Selectable* s = SelectableAt(p);
    // Only pointer 0 drives hover; other pointers can press but never move the hovered selectable.
    if (id == 0) SetHovered(s);
    Press& press = presses_[id];
    if (Selectable* old = press.target.get()) {
        // A down without the up before it (a lost release): let the old press go first.
        old->pointerDown_ = false;
        old->EvaluateState();
    }
    press = Press{};
    press.start = p;
    if (!s) {
        // The entry for this pointer was added above, so a size of 1 means no other pointer is
        // down. A second finger landing on empty space therefore leaves the focus alone.
        if (presses_.size() == 1) SetSelected(nullptr);
        return;
    }
    press.target.Set(s);
    SetSelected(s);
    s->pointerDown_ = true;
    s->pointerInside_ = true;
    s->EvaluateState();
    // The hook runs last, so it sees the focus, flags and state of the new press.
    s->OnPointerDown(p);
}

void UiSystem::PointerMove(int id, Vec2 p) {
    auto it = presses_.find(id);
    // A pressed selectable keeps receiving its pointer's moves even when the pointer leaves its
    // rect. With no live target, a move can only change hover.
    Selectable* s = it != presses_.end() ? it->second.target.get() : nullptr;
    if (!s) {
        if (id == 0) SetHovered(SelectableAt(p));
        return;
    }
    Press& press = it->second;
    if (!s->HandlesDrag() && !press.handedToScroll) {
        Vec2 d = p - press.start;
        // The search starts at the parent, so only a scroll view around the pressed item can take
        // over the drag.
        GameObject* parent = s->gameObject().parent();
        ScrollRect* scroll = parent ? parent->GetComponentInParent<ScrollRect>() : nullptr;
        // Squared lengths are compared, which saves a square root: with a threshold of 10, a move
        // of (6, 8) is enough, as 36 + 64 reaches 100.
        if (scroll && scroll->IsInteractable() &&
            d.x * d.x + d.y * d.y >= dragThreshold * dragThreshold) {
            // The finger is scrolling the list, not pressing the item it started on.
            s->pointerDown_ = false;
            s->pointerInside_ = false;
            // Reporting the release as outside ends the item's press without it counting as a tap.
            s->OnPointerUp(p, false);
            s->EvaluateState();
            press.handedToScroll = true;
            press.target.Set(scroll);
            scroll->pointerDown_ = true;
            // The scroll view gets the original touch point and then the current one, as if the
            // drag had begun on it.
            scroll->OnPointerDown(press.start);
            scroll->OnDrag(p);
            return;
        }
    }
    // Widgets that handle drags count as inside wherever the pointer goes, so a slider stays
    // pressed when the finger slips off it.
    bool inside = SelectableAt(p) == s || s->HandlesDrag();
    if (id == 0) SetHovered(inside ? s : nullptr);
    s->pointerInside_ = inside;
    s->EvaluateState();
    s->OnDrag(p);
}

void UiSystem::PointerUp(int id, Vec2 p) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    Selectable* s = it->second.target.get();
    // The press is forgotten before any hook runs; the target was copied out first because erasing
    // invalidates the iterator.
    presses_.erase(it);
    Selectable* under = SelectableAt(p);
    if (id == 0) SetHovered(under);
    if (!s) return;
    s->pointerDown_ = false;
    // Once lifted, a pointer other than 0 no longer hovers over anything, so its selectable must
    // not stay highlighted.
    s->pointerInside_ = id == 0 && under == s;
    s->EvaluateState();
    s->OnPointerUp(p, under == s);
}

void UiSystem::ProcessInput() {
    const std::vector<PointerEvent>& events = world_.input().pointerEvents();
    // A mouse sends many moves a frame; only the last one before the next down or up of the
    // same pointer matters (drags and speeds are read once a frame), so the rest are skipped.
    auto superseded = [&](std::size_t i) {
        // The pointer's next event decides: for Move, Move, Down the first move is skipped and the
        // second is delivered. Events of other pointers in between don't matter, and a pointer's
        // last move always goes through.
        for (std::size_t j = i + 1; j < events.size(); ++j)
            if (events[j].pointerId == events[i].pointerId)
                return events[j].type == PointerEvent::Type::Move;
        return false;
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const PointerEvent& e = events[i];
        switch (e.type) {
            case PointerEvent::Type::Down:
                PointerDown(e.pointerId, e.position);
                break;
            case PointerEvent::Type::Move:
                if (!superseded(i)) PointerMove(e.pointerId, e.position);
                break;
            case PointerEvent::Type::Up:
                PointerUp(e.pointerId, e.position);
                break;
        }
    }
    // A hovered selectable that went away (its screen closed under the pointer) lets go.
    if (Selectable* h = hovered_.get(); h && !h->isActiveAndEnabled()) SetHovered(nullptr);

    const Input& in = world_.input();
    Selectable* f = selected_.get();
    if (f && !f->isActiveAndEnabled()) {
        SetSelected(nullptr);
        f = nullptr;
    }
    // A selectable that uses the keys ends the handling here, so Escape and the arrows are
    // withheld too, not just Tab and Return.
    if (f && f->OnKeyboard(in)) return;
    if (in.GetKeyDown(Key::Tab)) {
        FocusNext();
    } else if ((in.GetKeyDown(Key::Return) || in.GetKeyDown(Key::Space)) && f && Reachable(f)) {
        f->OnSubmit();
    } else if (in.GetKeyDown(Key::Escape)) {
        PressCancel();
    } else {
        // Directions are in window pixels with y down, so Up is -1.
        const struct {
            Key key;
            Vec2 dir;
        } arrows[] = {
            {Key::Up, {0, -1}}, {Key::Down, {0, 1}}, {Key::Left, {-1, 0}}, {Key::Right, {1, 0}}};
        for (const auto& a : arrows)
            if (in.GetKeyDown(a.key)) {
                FocusToward(a.dir);
                break;
            }
    }
}

// ---- keyboard focus

Selectable* UiSystem::currentSelected() const {
    return selected_.get();
}

Selectable* UiSystem::hovered() const {
    return hovered_.get();
}

void UiSystem::SetSelected(Selectable* s, bool fromKeyboard) {
    // Set before the early return, so choosing the already focused selectable again can still show
    // or hide the ring.
    focusFromKeyboard_ = s && fromKeyboard;
    Selectable* old = selected_.get();
    if (old == s) return;
    // Updated before the hooks, so OnDeselect and OnSelect already find the new selection in
    // currentSelected().
    selected_.Set(s);
    if (old) {
        old->hasSelection_ = false;
        old->EvaluateState();
        old->OnDeselect();
    }
    if (s) {
        s->hasSelection_ = true;
        s->EvaluateState();
        s->OnSelect();
    }
}

// Only the centre of the rect is tested. A widget covered there or scrolled out of its mask is
// unreachable, even if an edge still shows.
bool UiSystem::Reachable(Selectable* s) const {
    if (!s || !s->IsInteractable()) return false;
    auto* rt = s->gameObject().GetComponent<RectTransform>();
    if (!rt) return false;
    RectF r = rt->ScreenRect();
    return SelectableAt({r.x + r.w * 0.5f, r.y + r.h * 0.5f}) == s;
}

Selectable* UiSystem::FocusNext() {
    // Tab order: canvases from the top of the drawing order down, then hierarchy order.
    std::vector<Selectable*> order;
    auto canvases = SortedCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        std::vector<Selectable*> in;
        (*it)->gameObject().GetComponentsInChildren<Selectable>(in);
        for (Selectable* s : in)
            if (s->navigable && Reachable(s)) order.push_back(s);
    }
    if (order.empty()) return nullptr;
    Selectable* cur = selected_.get();
    auto at = std::find(order.begin(), order.end(), cur);
    // Wraps from the last to the first, and also starts at the first when the current one is
    // missing from the list. The end test must come first, because `at + 1` is invalid at the end.
    Selectable* next = (at == order.end() || at + 1 == order.end()) ? order.front() : *(at + 1);
    SetSelected(next, true);
    return next;
}

// Same order as Tab, but without the `navigable` filter, which FocusToward applies itself.
std::vector<Selectable*> UiSystem::ReachableInOrder() const {
    std::vector<Selectable*> order;
    auto canvases = SortedCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        std::vector<Selectable*> in;
        (*it)->gameObject().GetComponentsInChildren<Selectable>(in);
        for (Selectable* s : in)
            if (Reachable(s)) order.push_back(s);
    }
    return order;
}

Selectable* UiSystem::FocusToward(Vec2 dir) {
    Selectable* cur = selected_.get();
    // With no usable starting point, an arrow key acts like Tab.
    if (!cur || !Reachable(cur)) return FocusNext();
    auto rectOf = [](Selectable* s) {
        return s->gameObject().GetComponent<RectTransform>()->ScreenRect();
    };
    const RectF from = rectOf(cur);
    const Vec2 fromCentre{from.x + from.w * 0.5f, from.y + from.h * 0.5f};
    const Vec2 side{std::abs(dir.y), std::abs(dir.x)};  // the axis across the move
    // How far a rect reaches along an axis, as an interval.
    auto span = [](const RectF& r, Vec2 axis) {
        // For a sideways move the axis is (0, 1), so a rect at y 100 with height 40 spans 100 to
        // 140.
        const float lo = r.x * axis.x + r.y * axis.y;
        return std::pair{lo, lo + r.w * std::abs(axis.x) + r.h * std::abs(axis.y)};
    };
    const auto [fromLo, fromHi] = span(from, side);
    Selectable* best = nullptr;
    // Once a candidate in the lane is held, only another one in the lane can replace it, whatever
    // the scores.
    bool bestInLane = false;
    float bestScore = 0;
    for (Selectable* s : ReachableInOrder()) {
        if (s == cur || !s->navigable) continue;
        const RectF r = rectOf(s);
        const Vec2 d = Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f} - fromCentre;
        const float along = d.x * dir.x + d.y * dir.y;
        // Drops whatever has its centre behind, level with or barely ahead of the current one.
        if (along <= 1) continue;
        const float across = std::abs(d.x * dir.y - d.y * dir.x);
        // A widget that shares the current one's lane (its rows for left and right, its
        // columns for up and down) comes first, the nearest edge to edge: from a wide line
        // the button just above it wins over one far above that happens to be centred.
        const auto [lo, hi] = span(r, side);
        const bool inLane = std::min(hi, fromHi) - std::max(lo, fromLo) > 1;
        // Centre distance less half of both sizes: moving right by 200 between widths of 100 and
        // 60 leaves 120. With 20 across, a widget in the lane scores 125. Overlapping rects count
        // as 0.
        const float gap =
            std::max(0.0f, along - (r.w * std::abs(dir.x) + r.h * std::abs(dir.y) +
                                    from.w * std::abs(dir.x) + from.h * std::abs(dir.y)) *
                                       0.5f);
        // Otherwise straight ahead first; a sideways step counts double.
        const float score = inLane ? gap + 0.25f * across : along + 2 * across;
        // Near ties (within half a pixel) go to the one first in reading order.
        if (!best || (inLane && !bestInLane) ||
            (inLane == bestInLane && score < bestScore - 0.5f)) {
            best = s;
            bestInLane = inLane;
            bestScore = score;
        }
    }
    // With nothing in that direction the focus stays where it is and the result is null.
    if (best) SetSelected(best, true);
    return best;
}

bool UiSystem::PressCancel() {
    // The topmost canvas first; on one canvas, what is drawn last lies on top.
    auto canvases = SortedCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        std::vector<Selectable*> in;
        (*it)->gameObject().GetComponentsInChildren<Selectable>(in);
        for (auto s = in.rbegin(); s != in.rend(); ++s)
            if (auto* b = dynamic_cast<Button*>(*s); b && b->cancel && Reachable(b)) {
                // At most one button is pressed per call, and the collected pointers aren't used
                // after the click, which may have closed their screen.
                b->Click();
                return true;
            }
    }
    return false;
}

// `go` may be a part of a widget, such as a button's label: its centre must resolve to the
// selectable found above it.
bool UiSystem::CanTap(GameObject* go) const {
    if (!go || !go->activeInHierarchy()) return false;
    auto* rt = go->GetComponent<RectTransform>();
    auto* sel = go->GetComponentInParent<Selectable>();
    if (!rt || !sel) return false;
    RectF r = rt->ScreenRect();
    return SelectableAt({r.x + r.w * 0.5f, r.y + r.h * 0.5f}) == sel;
}

bool UiSystem::Tap(GameObject* go) {
    if (!CanTap(go)) return false;
    RectF r = go->GetComponent<RectTransform>()->ScreenRect();
    Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    // The tap is queued as pointer 0 and takes the same route as a real one, so true means it was
    // queued, not that a click has already happened.
    world_.input().QueuePointer({PointerEvent::Type::Down, c, 0});
    world_.input().QueuePointer({PointerEvent::Type::Up, c, 0});
    return true;
}

}  // namespace engine
