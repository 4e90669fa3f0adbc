#pragma once
// Tweens: delayed calls and value tweens on game or real time, with easing, ping-pong loops,
// completion callbacks and integer ids that can be cancelled. Timing is measured from the
// moment a tween is created against the clock it runs on, so chains do not drift by a frame
// per link and game-time tweens stand still while the game is paused.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Time.h"

namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    OutCubic,
    InOutSine,
    OutBack,
    InBack,
    OutElastic
};
float ApplyEase(Ease e, float t);

class Tweens;

// Fluent set-up of a tween just created; every setter returns the same handle.
class TweenRef {
  public:
    TweenRef(Tweens* sys, int id) : sys_(sys), id_(id) {}
    int id() const { return id_; }
    TweenRef& SetEase(Ease e);
    TweenRef& SetDelay(float seconds);
    TweenRef& SetRealtime(bool realtime = true);  // run on real (unscaled) time
    TweenRef& SetLoopPingPong(int count = -1);    // -1: until cancelled
    TweenRef& OnComplete(std::function<void()> fn);
    // The tween is dropped silently once the token's object is gone.
    TweenRef& SetOwner(std::weak_ptr<const void> owner);
    operator int() const { return id_; }

  private:
    Tweens* sys_;
    int id_;
};

class Tweens {
  public:
    explicit Tweens(const Time& time) : time_(time) {}
    // Returns a handle, so a call can be tied to an owner like any tween (it converts to its id).
    TweenRef DelayedCall(float delaySeconds, std::function<void()> fn, bool realtime = false);
    TweenRef Value(float from, float to, float duration, std::function<void(float)> onUpdate);
    void Cancel(int id);
    bool IsTweening(int id) const;
    int Count() const;
    // Advances every tween; called once per frame by the World.
    void Update();
    void Clear() { tweens_.clear(); }

  private:
    friend class TweenRef;
    struct Tween {
        int id = 0;
        bool realtime = false;
        bool dead = false;
        bool isCall = false;
        double start = 0;
        float delay = 0;
        float duration = 0;
        float from = 0, to = 1;
        Ease ease = Ease::Linear;
        int loops = 0;  // ping-pong legs left; -1 forever; 0 none
        bool reversed = false;
        std::function<void(float)> onUpdate;
        std::function<void()> onComplete;
        std::weak_ptr<const void> owner;
        bool hasOwner = false;
    };
    Tween* Find(int id);
    double Now(bool realtime) const { return realtime ? time_.unscaledTime : time_.frameTime; }

    const Time& time_;
    std::vector<Tween> tweens_;
    int nextId_ = 0;
};

}  // namespace engine
