/*
 * Works out world transforms from local ones and keeps the object tree, its active flags and its
 * components in step. World values are computed by walking up the parents on each call, and the
 * setters convert back into the parent's space. The World takes part in changes to the tree: it
 * releases ownership for a re-parenting and is told when a component is attached or an object's
 * effective activity changes.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Behaviour.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace engine {

// ---- Transform

Vec3 Transform::position() const {
    GameObject* p = owner_.parent();
    return p ? p->transform().TransformPoint(localPosition) : localPosition;
}

// With an unrotated root parent at x = 10 and scale 2, world x = 16 is stored as local x = (16 -
// 10) / 2 = 3.
void Transform::SetPosition(Vec3 world) {
    GameObject* p = owner_.parent();
    localPosition = p ? p->transform().InverseTransformPoint(world) : world;
}

Quat Transform::rotation() const {
    GameObject* p = owner_.parent();
    return p ? (p->transform().rotation() * localRotation).Normalized() : localRotation;
}

void Transform::SetRotation(Quat world) {
    GameObject* p = owner_.parent();
    // The parent's rotation is undone on the left because rotation() multiplies it in on that
    // side.
    localRotation = p ? (p->transform().rotation().Inverse() * world).Normalized() : world;
}

Vec3 Transform::lossyScale() const {
    GameObject* p = owner_.parent();
    return p ? Scale(p->transform().lossyScale(), localScale) : localScale;
}

// Multiplying on the left turns the object about a world axis; its position does not change.
void Transform::RotateAround(Vec3 worldAxis, float degrees) {
    SetRotation(Quat::AngleAxis(degrees, worldAxis) * rotation());
}

void Transform::LookAt(Vec3 worldTarget, Vec3 up) {
    Vec3 d = worldTarget - position();
    // A target at the object's own position gives no direction, so the rotation is kept.
    if (d.Length() < 1e-6f) return;
    SetRotation(Quat::LookRotation(d, up));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return position() + rotation() * Scale(lossyScale(), local);
}

// Undoes TransformPoint in reverse order: translation, rotation, scale. An axis with scale 0
// cannot be inverted and gives 0 rather than infinity or NaN.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 s = lossyScale();
    Vec3 v = rotation().Inverse() * (world - position());
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

// ---- GameObject

bool GameObject::IsDestroyed(const Behaviour* b) {
    return b->destroyed();
}

GameObject::GameObject(World& world, std::string name) : world_(world), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then our own behaviours; hooks have already run in World::DestroyNow.
    children_.clear();
    components_.clear();
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    // A root has no parent to ask, so being in a scene counts as an active parent.
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : scene_ != nullptr);
}

// The new state is stored before the world is told, and the children follow after that. The child
// count is read again on each pass, so children appended meanwhile are visited too.
void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    bool changed = now != activeInHierarchy_;
    activeInHierarchy_ = now;
    if (changed) world_.OnActiveChanged(this);
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(now);
}

// The behaviour knows its object and is owned by it before the world hears of it; the raw pointer
// is taken first because the move empties b.
Behaviour* GameObject::AttachComponent(std::unique_ptr<Behaviour> b) {
    b->go_ = this;
    Behaviour* raw = b.get();
    components_.push_back(std::move(b));
    world_.OnComponentAttached(raw);
    return raw;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    // The world pose has to be read while the old parent is still in place, since it is derived
    // from that parent.
    Vec3 wp = transform_.position();
    Quat wr = transform_.rotation();
    std::unique_ptr<GameObject> self = world_.DetachFromOwner(this);
    if (!self) return;
    parent_ = newParent;
    if (newParent) {
        scene_ = newParent->scene_;
        newParent->children_.push_back(std::move(self));
    } else if (scene_) {
        scene_->roots_.push_back(std::move(self));
    }
    if (worldPositionStays) {
        transform_.SetPosition(wp);
        transform_.SetRotation(wr);
    }
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : scene_ != nullptr);
}

GameObject* GameObject::Root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (auto& c : children_) {
        if (c->name_ == childName && !c->destroyPending_) return c.get();
        if (auto* f = c->FindChild(childName)) return f;
    }
    return nullptr;
}

// No active flag is tested, so inactive objects get the message too. An object's own handlers run
// before those of its children.
void GameObject::BroadcastMessage(std::string_view message) {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        for (auto& [name, fn] : components_[i]->messages_)
            if (name == message && fn) fn();
    }
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->BroadcastMessage(message);
}

}  // namespace engine
