/*
 * Passes a behaviour's requests on to the World of its object, which keeps the routines, the log
 * and the game clock, and works out a collider's box in world space.
 */
#include "engine/Behaviour.h"

#include "engine/World.h"

namespace engine {

void Behaviour::SetEnabled(bool on) {
    // Repeating the current value returns early, so the world hears of real changes only. Before
    // go_ is set, just the flag changes.
    if (enabled_ == on) return;
    enabled_ = on;
    if (go_) world().OnBehaviourEnabledChanged(this);
}

int Behaviour::StartRoutine(Routine r) {
    return world().StartRoutine(this, std::move(r));
}
void Behaviour::StopRoutine(int id) {
    world().StopRoutine(id);
}
void Behaviour::StopAllRoutines() {
    world().StopRoutinesOf(this);
}
void Behaviour::Log(std::string_view line) const {
    world().log().Log(line);
}
float Behaviour::Now() const {
    return static_cast<float>(world().time().time);
}

void Collider::WorldBounds(Vec3& min, Vec3& max) const {
    const Vec3 s = scaleWithObject ? transform().lossyScale() : Vec3{1, 1, 1};
    Vec3 c = transform().TransformPoint(center);
    // The absolute value keeps min below max under a mirrored scale: size 2 at scale -3 gives a
    // half extent of 3.
    Vec3 half{std::abs(size.x * s.x) * 0.5f, std::abs(size.y * s.y) * 0.5f,
              std::abs(size.z * s.z) * 0.5f};
    min = c - half;
    max = c + half;
}

}  // namespace engine
