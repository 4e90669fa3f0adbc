#pragma once
// The human's tap rules without the world: left/right alternation with the free success after
// an on-screen miss, the combo with its 0.2 s window, and the start judge. PlayerInputScript adds
// the keys, the sounds and the false-start lock's timing on top; the headless race simulator
// runs on the same rules.
#include <cstddef>
#include <vector>

class TapTarget;

enum class StartJudge {
    NotFirstTouch,  // judged already: nothing happens
    NoTarget,
    FalseStart,   // touched before the start signal: locked out for a while
    RocketStart,  // within 0.1 s of the signal: a boost of eight taps
    GoodStart,    // within 0.5 s: a boost of six taps
    LateStart,    // later: no boost
};

struct TapInput {
    std::vector<int> keyList;
    bool flagMissTouch = false;
    int combo = 0;
    float intarvalTap = 0;
    bool isFirstTouch = false;
    bool isRocketStarted = false;
    bool isFlying = false;

    // The history keeps one entry per judged tap; room for a long race up front keeps taps free
    // of allocation.
    static constexpr std::size_t kKeyListReserve = 4096;

    // A new race: no tap yet, so the first tap succeeds on either side.
    void ResetTaps();
    // The first touch of the race at game time `now` judges the start (later calls do nothing).
    StartJudge JudgeStart(TapTarget* t, float now);
    // An on-screen tap on side 0 (left) or 1 (right): true for a success. A miss on screen is
    // forgiven on the next on-screen tap, whichever side it is.
    bool JudgeScreenTap(TapTarget* t, int side);
    // A key tap: alternation only, no forgiveness.
    bool JudgeTap(TapTarget* t, int side);
    // Frame time passing between taps, for the combo window.
    void AddTapInterval(float dt) { intarvalTap += dt; }

  private:
    void Success(TapTarget* t);
    void Miss(TapTarget* t);
};
