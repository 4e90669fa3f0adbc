#pragma once
// Routines: C++20 coroutines owned by a behaviour and resumed by the frame loop.
//
//   Routine Blink() { co_await WaitSeconds(0.3f); ... co_await NextFrame(); }
//   StartRoutine(Blink());
//
// A started routine runs at once up to its first wait. `co_await OtherRoutine()` runs the other
// routine to its end as part of this one. Routines stop when their owner is destroyed or its
// object is deactivated.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

#include "engine/Time.h"

namespace engine {

struct RoutineState;

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, While };

class [[nodiscard]] Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineState* state = nullptr;
        Handle parent;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    // Awaiting a routine runs it as a child of the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    Handle Release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

  private:
    Handle h_;
};

// What the scheduler keeps per started routine.
struct RoutineState {
    int id = 0;
    const void* owner = nullptr;
    Routine::Handle root;
    Routine::Handle leaf;
    WaitKind wait = WaitKind::None;
    double until = 0;
    std::function<bool()> whilePred;
    long frameRegistered = 0;
    const Time* clock = nullptr;
    bool running = false;
    bool stopRequested = false;
};

// Waits. Each records itself on the routine's state and suspends.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
struct NextFrame : WaitBase {
    void await_suspend(Routine::Handle h) const noexcept;
};
struct EndOfFrame : WaitBase {
    void await_suspend(Routine::Handle h) const noexcept;
};
// Game-time seconds: stands still while the game is paused.
struct WaitSeconds : WaitBase {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    void await_suspend(Routine::Handle h) const noexcept;
};
// Real seconds, independent of the time scale.
struct WaitRealtime : WaitBase {
    float seconds;
    explicit WaitRealtime(float s) : seconds(s) {}
    void await_suspend(Routine::Handle h) const noexcept;
};
// Checked once per frame after Update; resumes the first frame the predicate is false.
struct WaitWhile {
    std::function<bool()> pred;
    explicit WaitWhile(std::function<bool()> p) : pred(std::move(p)) {}
    bool await_ready() const { return !pred(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
inline WaitWhile WaitUntil(std::function<bool()> p) {
    return WaitWhile([p = std::move(p)] { return !p(); });
}

}  // namespace engine
