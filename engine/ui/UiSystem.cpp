#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <functional>

#include "engine/Device.h"
#include "engine/World.h"
#include "engine/render/RenderBackend.h"
#include "engine/ui/Ui.h"

namespace engine {

Vec2 UiSystem::ScreenSize() const {
    if (auto* r = world_.renderBackend()) return r->OutputSize();
    return world_.device().screenSize();
}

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
    std::stable_sort(all.begin(), all.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return all;
}

void UiSystem::Render(RenderBackend& backend) {
    for (Canvas* c : SortedCanvases()) {
        float k = c->ScaleFactor();
        std::function<void(GameObject*)> draw = [&](GameObject* o) {
            if (!o->activeInHierarchy()) return;
            auto* rt = o->GetComponent<RectTransform>();
            if (rt) {
                float alpha = GroupAlpha(*o);
                if (alpha <= 0.001f) return;  // a hidden group hides its children too
                RectF screen = rt->ScreenRect();
                std::vector<Graphic*> gs;
                for (auto& comp : o->components())
                    if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->isActiveAndEnabled())
                        gs.push_back(g);
                Vec3 s = rt->transform().lossyScale();
                for (Graphic* g : gs) g->Draw(backend, screen, alpha, k * std::abs(s.y));
            }
            for (std::size_t i = 0; i < o->ChildCount(); ++i) draw(o->GetChild(i));
        };
        draw(&c->gameObject());
    }
}

Graphic* UiSystem::Raycast(Vec2 p) const {
    auto canvases = SortedCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* c = *it;
        auto* ray = c->gameObject().GetComponent<GraphicRaycaster>();
        if (ray && !ray->enabled()) continue;
        if (!ray) continue;  // a canvas without a raycaster takes no taps
        Graphic* hit = nullptr;
        std::function<void(GameObject*)> walk = [&](GameObject* o) {
            if (!o->activeInHierarchy()) return;
            if (!GroupsAllowRaycast(*o)) return;
            if (auto* rt = o->GetComponent<RectTransform>()) {
                RectF r = rt->ScreenRect();
                for (auto& comp : o->components())
                    if (auto* g = dynamic_cast<Graphic*>(comp.get());
                        g && g->isActiveAndEnabled() && g->raycastTarget)
                        if (r.Contains(p)) hit = g;  // later siblings draw on top
            }
            for (std::size_t i = 0; i < o->ChildCount(); ++i) walk(o->GetChild(i));
        };
        walk(&c->gameObject());
        if (hit) return hit;
    }
    return nullptr;
}

Selectable* UiSystem::SelectableAt(Vec2 p) const {
    Graphic* g = Raycast(p);
    if (!g) return nullptr;
    auto* s = g->gameObject().GetComponentInParent<Selectable>();
    return s && s->IsInteractable() ? s : nullptr;
}

void UiSystem::ProcessInput() {
    for (const PointerEvent& e : world_.input().pointerEvents()) {
        if (e.type == PointerEvent::Type::Down) {
            pressed_ = SelectableAt(e.position);
            if (pressed_) {
                pressedLife_ = pressed_->gameObject().lifeToken();
                pressed_->OnPointerDown(e.position);
            }
        } else if (e.type == PointerEvent::Type::Move) {
            if (pressed_ && !pressedLife_.expired() && !pressed_->destroyed())
                pressed_->OnDrag(e.position);
        } else {
            if (pressed_ && !pressedLife_.expired() && !pressed_->destroyed()) {
                Selectable* s = pressed_;
                pressed_ = nullptr;
                bool inside = SelectableAt(e.position) == s;
                s->OnPointerUp(e.position, inside);
            }
            pressed_ = nullptr;
        }
    }
}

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
    world_.input().QueuePointer({PointerEvent::Type::Down, c, 0});
    world_.input().QueuePointer({PointerEvent::Type::Up, c, 0});
    return true;
}

}  // namespace engine
