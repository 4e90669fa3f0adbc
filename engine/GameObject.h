/*
 * Defines the node of the scene tree and the transform it carries. Ownership runs downwards
 * through unique_ptr lists of children and components, while parent, scene and world are plain
 * back references. Component lookups walk these lists with dynamic_cast, so a search for a base
 * class also finds behaviours derived from it. Activity is held twice, as the object's own flag
 * and as the result combined with its ancestors; searches that leave out inactive objects use the
 * combined one.
 */
#pragma once
// Game objects: a name, a tag, an active flag, a transform, a parent with children, and
// behaviours. Objects are owned by their parent, or by their scene when they are roots.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Math.h"

namespace engine {

class World;
class Scene;
// Declared only, to keep this header light. Code that uses the component templates below needs the
// full Behaviour type, because dynamic_cast works on complete classes.
class Behaviour;
class GameObject;

// Stores local values only. World values are derived from the parent chain on each call, so there
// is no cache to refresh when an ancestor moves, but the cost grows with the depth of the tree.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Vec3 localPosition{};
    Quat localRotation{};
    Vec3 localScale{1, 1, 1};

    Vec3 position() const;
    void SetPosition(Vec3 world);
    Quat rotation() const;
    void SetRotation(Quat world);
    Vec3 lossyScale() const;
    // Rotates by Euler angles about the object's own axes.
    void Rotate(Vec3 eulerDegrees) {
        // Multiplying on the right applies the new turn in the object's own frame. Renormalising
        // keeps rounding errors from building up over many small turns.
        localRotation = (localRotation * Quat::Euler(eulerDegrees)).Normalized();
    }
    void RotateAround(Vec3 worldAxis, float degrees);
    void LookAt(Vec3 worldTarget, Vec3 up = {0, 1, 0});
    Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    GameObject& gameObject() const { return owner_; }

  private:
    GameObject& owner_;
};

// Not copyable: the transform refers back to this very object, and children hold raw pointers to
// their parent, so an object has to stay at one address.
class GameObject {
  public:
    GameObject(World& world, std::string name);
    // Defined in the .cpp file, where Behaviour is complete, as deleting the owned components
    // requires.
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    std::size_t ChildCount() const { return children_.size(); }
    // The index is not checked; it must be below ChildCount(). The object keeps ownership of the
    // child.
    GameObject* GetChild(std::size_t i) const { return children_[i].get(); }
    // Re-parents this object (nullptr: becomes a root of its scene). Keeps the local transform
    // unless worldPositionStays.
    void SetParent(GameObject* newParent, bool worldPositionStays = false);
    GameObject* Root();
    // Depth-first search below this object by exact name.
    GameObject* FindChild(std::string_view childName) const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    // May still hold behaviours already marked destroyed, which GetComponent skips; callers that
    // walk the list must test for that themselves.
    const std::vector<std::unique_ptr<Behaviour>>& components() const { return components_; }

    // Calls every handler registered for `message` on this object and all its descendants.
    void BroadcastMessage(std::string_view message);

    World& world() const { return world_; }
    Scene* scene() const { return scene_; }
    bool destroyPending() const { return destroyPending_; }
    // Expires when the object is destroyed; tweens and callbacks hold it to stay safe.
    std::weak_ptr<const void> lifeToken() const { return life_; }

  private:
    friend class World;
    friend class Behaviour;
    void RefreshActive(bool parentActive);
    // Kept out of line because Behaviour is only declared here, so the templates below cannot ask
    // it directly without its header.
    static bool IsDestroyed(const Behaviour* b);
    Behaviour* AttachComponent(std::unique_ptr<Behaviour> b);

    World& world_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    // Starts false although activeSelf_ starts true; it becomes true once RefreshActive runs with
    // an active parent state.
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    Transform transform_{*this};
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Behaviour>> components_;
    // The number is irrelevant, only the lifetime counts. The token is a member, so it is still
    // valid while the destructor body clears children and components, and expires after that.
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    // Turns a wrong component type into a readable compile error; it also makes the static_cast
    // below valid.
    static_assert(std::is_base_of_v<Behaviour, T>, "components are behaviours");
    return static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...)));
}

// Returns the first match in the order of attachment, or null. Whether the object is active plays
// no part.
template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDestroyed(c.get())) return t;
    return nullptr;
}

// Looks at this object first, then at each child's whole subtree in turn. An inactive object ends
// the search of its branch, since nothing below it can be active in the hierarchy.
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

// Appends to out without clearing it, so results of several calls can be gathered in one vector.
// Parents come before their children.
template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDestroyed(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
}

// The search starts at this object itself, not at its parent, and goes on upwards through inactive
// objects too.
template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace engine
