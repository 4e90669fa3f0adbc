#pragma once
// Behaviours: the components that give objects their logic, with the usual engine hooks.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace engine {

class Collider;

class Behaviour {
  public:
    Behaviour() = default;
    virtual ~Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    GameObject& gameObject() const { return *go_; }
    Transform& transform() const { return go_->transform(); }
    World& world() const { return go_->world(); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const { return enabled_ && go_ && go_->activeInHierarchy(); }
    bool destroyed() const { return destroyed_; }

    // Starts a routine owned by this behaviour; it runs at once up to its first wait.
    int StartRoutine(Routine r);
    void StopRoutine(int id);
    void StopAllRoutines();

    // Registers a handler for a message broadcast through the object's hierarchy.
    void OnMessage(std::string message, std::function<void()> handler) {
        messages_.emplace_back(std::move(message), std::move(handler));
    }

    void Log(std::string_view line) const;
    // Game time now (the fixed-step clock inside a fixed step), as the game's rules read it.
    float Now() const;

  protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base hooks note that they were not overridden, so the loop stops calling them.
    virtual void FixedUpdate() { skipFixed_ = true; }
    virtual void Update() { skipUpdate_ = true; }
    virtual void LateUpdate() { skipLate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}

  private:
    friend class World;
    friend class GameObject;
    GameObject* go_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;
    bool destroyed_ = false;
    bool wantsStart_ = false;
    bool skipFixed_ = false, skipUpdate_ = false, skipLate_ = false;
    signed char colliderKind_ = -1;  // is a Collider: -1 not asked yet, 0 no, 1 yes
    std::vector<std::pair<std::string, std::function<void()>>> messages_;
};

// An axis-aligned box in the object's space (scale applies, rotation does not). Trigger boxes
// report every other collider that starts to overlap them, to the behaviours of both objects.
class Collider : public Behaviour {
  public:
    Vec3 center{};
    Vec3 size{1, 1, 1};
    bool isTrigger = false;
    // false: the box keeps `size` in world units whatever the object's scale (a runner's box
    // stays the same for every build of figure).
    bool scaleWithObject = true;
    void WorldBounds(Vec3& min, Vec3& max) const;
};

}  // namespace engine
