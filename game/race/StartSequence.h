#pragma once
// The ready sequence of a race on its own: the ready banner for 0.6 s, the 2 s countdown counted
// down by frame time, the start sound and 0.01 s, the start signal, and the "go" banner for
// 0.5 s. It advances once a frame at the routines' turn (after the frame's fixed steps and
// Update) and waits exactly as the engine's routines wait, so the race scene (which adds the
// pictures and sounds to each step) and the headless simulators give the signal in the same
// frame.
#include "engine/Time.h"

class StartSequence {
  public:
    static constexpr float kReadySeconds = 0.6f;
    static constexpr float kCountdownSeconds = 2.0f;
    static constexpr float kGoSeconds = 0.01f;
    static constexpr float kGoBannerSeconds = 0.5f;

    // What a frame's turn brought.
    enum class Step {
        None,
        Countdown,  // the ready banner's wait is over: open the start text, the countdown runs
        Signal,     // the countdown is over: the start sound, then a short pause
        Start,      // the start signal: every runner starts now
        GoOver,     // the "go" banner has been up long enough
    };

    // The sequence begins now (at `clock`'s frame; its first wait ends in a later frame).
    void Begin(const engine::Time& clock) {
        stage_ = Stage::Ready;
        Wait(clock, kReadySeconds);
        timeLeftForStart_ = 0;
        plannedStart_ =
            static_cast<float>(clock.frameTime) + kReadySeconds + kCountdownSeconds + kGoSeconds;
    }

    // The routines' turn of a frame.
    Step Frame(const engine::Time& clock) {
        if (stage_ == Stage::Idle || stage_ == Stage::Over || clock.frameCount <= frame_)
            return Step::None;
        switch (stage_) {
            case Stage::Ready:
                if (!WaitOver(clock)) return Step::None;
                stage_ = Stage::Countdown;
                timeLeftForStart_ = kCountdownSeconds;
                CountDown(clock);
                return Step::Countdown;
            case Stage::Countdown:
                if (timeLeftForStart_ > 0) {
                    CountDown(clock);
                    return Step::None;
                }
                stage_ = Stage::Go;
                Wait(clock, kGoSeconds);
                return Step::Signal;
            case Stage::Go:
                if (!WaitOver(clock)) return Step::None;
                stage_ = Stage::Running;
                Wait(clock, kGoBannerSeconds);
                return Step::Start;
            case Stage::Running:
                if (!WaitOver(clock)) return Step::None;
                stage_ = Stage::Over;
                return Step::GoOver;
            default:
                return Step::None;
        }
    }

    bool begun() const { return stage_ != Stage::Idle; }
    bool counting() const { return stage_ == Stage::Countdown; }
    bool signalGiven() const { return stage_ == Stage::Running || stage_ == Stage::Over; }
    bool over() const { return stage_ == Stage::Over; }
    float timeLeftForStart() const { return timeLeftForStart_; }
    // When the signal would come at full frame rate: a scripted player's false start aims at it.
    float plannedStart() const { return plannedStart_; }

  private:
    enum class Stage { Idle, Ready, Countdown, Go, Running, Over };

    // A wait for game seconds ends in the first later frame whose game time has reached it.
    void Wait(const engine::Time& clock, float seconds) {
        until_ = clock.frameTime + seconds;
        frame_ = clock.frameCount;
    }
    bool WaitOver(const engine::Time& clock) const { return clock.frameTime + 1e-6 >= until_; }
    void CountDown(const engine::Time& clock) {
        timeLeftForStart_ -= clock.deltaTime;
        frame_ = clock.frameCount;
    }

    Stage stage_ = Stage::Idle;
    double until_ = 0;
    long frame_ = 0;  // the frame the current wait began in
    float timeLeftForStart_ = 0;
    float plannedStart_ = 0;
};
