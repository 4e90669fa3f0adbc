#pragma once
// A small animator: named float, int, bool and trigger parameters, a current state that can be
// switched at once (no cross-fades), a playback speed, and a normalised cycle phase that the
// renderer's figures read to pose themselves. Triggers stay set until a transition or the reader
// consumes them, or until they are reset, as engine animators do.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"

namespace engine {

class Animator : public Behaviour {
  public:
    Animator();

    // Playback speed: scales how fast the cycle phase advances (1 = normal).
    float speed = 1.0f;
    // Seconds of one full cycle at speed 1.
    float cycleSeconds = 1.0f;

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    // Clears the trigger and says whether it was set; for readers that act on triggers.
    bool ConsumeTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const { return Find(name) != nullptr; }

    // Switches to the state at once and restarts its cycle.
    void Play(std::string_view state);
    const std::string& currentState() const { return state_; }
    bool IsInState(std::string_view state) const { return state_ == state; }
    // A set trigger moves the animator to `state` on its next update (and is consumed).
    void AddTriggerTransition(std::string trigger, std::string state);

    // Normalised cycle phase in [0, 1).
    float phase() const { return phase_; }
    // Seconds spent in the current state, at playback speed.
    float stateTime() const { return stateTime_; }
    // Advances phase and state by `dt` seconds of game time; Update calls it with the frame time.
    void Advance(float dt);

  protected:
    void Update() override;

  private:
    enum class Kind { Float, Int, Bool, Trigger };
    struct Parameter {
        std::string name;
        Kind kind;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct Transition {
        std::string trigger;
        std::string state;
    };
    Parameter* Find(std::string_view name);
    const Parameter* Find(std::string_view name) const;
    Parameter& Get(std::string_view name, Kind kind);

    std::vector<Parameter> params_;
    std::vector<Transition> transitions_;
    std::string state_;
    float phase_ = 0;
    float stateTime_ = 0;
};

}  // namespace engine
