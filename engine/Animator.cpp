/*
 * Keeps an animator's named parameters and its current state, and moves that state on with time.
 * Update hands the world's time step to Advance, which first lets at most one set trigger switch
 * the state through Play and then moves the clock and the cycle phase. A parameter comes into
 * being with its first write; reading an unknown name gives 0 or false and adds nothing.
 */
#include "engine/Animator.h"

#include <cmath>

#include "engine/World.h"

namespace engine {

Animator::Animator() {
    // Runners write their parameters every fixed step; room up front keeps those writes free of
    // allocation.
    params_.reserve(8);
}

Animator::Parameter* Animator::Find(std::string_view name) {
    for (auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

const Animator::Parameter* Animator::Find(std::string_view name) const {
    for (auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

// The reference is for use at once: adding another name later can move params_ and leave it
// dangling.
Animator::Parameter& Animator::Get(std::string_view name, Kind kind) {
    if (Parameter* p = Find(name)) {
        p->kind = kind;
        return *p;
    }
    params_.push_back(Parameter{std::string(name), kind});
    return params_.back();
}

void Animator::SetFloat(std::string_view name, float value) {
    Get(name, Kind::Float).f = value;
}
float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = Find(name);
    return p ? p->f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    Get(name, Kind::Int).i = value;
}
int Animator::GetInteger(std::string_view name) const {
    const Parameter* p = Find(name);
    return p ? p->i : 0;
}
void Animator::SetBool(std::string_view name, bool value) {
    Get(name, Kind::Bool).b = value;
}
bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = Find(name);
    return p && p->b;
}
void Animator::SetTrigger(std::string_view name) {
    Get(name, Kind::Trigger).b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    Get(name, Kind::Trigger).b = false;
}
bool Animator::GetTrigger(std::string_view name) const {
    const Parameter* p = Find(name);
    return p && p->kind == Kind::Trigger && p->b;
}
bool Animator::ConsumeTrigger(std::string_view name) {
    Parameter* p = Find(name);
    if (!p || p->kind != Kind::Trigger || !p->b) return false;
    p->b = false;
    return true;
}

void Animator::Play(std::string_view state) {
    state_.assign(state);
    phase_ = 0;
    stateTime_ = 0;
}

void Animator::AddTriggerTransition(std::string trigger, std::string state) {
    transitions_.push_back({std::move(trigger), std::move(state)});
}

void Animator::Advance(float dt) {
    // The transition added first wins when several triggers are set; the others stay set for a
    // later Advance.
    for (auto& t : transitions_) {
        if (ConsumeTrigger(t.trigger)) {
            Play(t.state);
            break;
        }
    }
    const float step = dt * speed;
    stateTime_ += step;
    if (cycleSeconds > 0) {
        phase_ += step / cycleSeconds;
        // Wraps the phase into 0 up to 1, for backward steps too: 0.98 plus 0.04 becomes 0.02, and
        // -0.1 becomes 0.9.
        phase_ -= std::floor(phase_);
        if (phase_ >= 1.0f) phase_ = 0;  // floor of a value just under 1 can round back up
    }
}

void Animator::Update() {
    Advance(world().time().deltaTime);
}

}  // namespace engine
