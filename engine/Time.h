#pragma once
// Frame time as the game sees it. Game time is scaled (it stands still at time scale 0);
// real time is not. During a fixed step, `time` is the fixed-step clock.
//
// The World moves it on with the operations below; anything that runs frames without a World
// (the headless race simulator) uses the same ones, so its clock is the World's to the bit.
#include <algorithm>

namespace engine {

struct Time {
    static constexpr float kFixedDeltaTime = 0.02f;
    // A slow frame advances game time by at most this much, and runs at most this many fixed
    // steps, so the fixed step cannot spiral.
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;
    static constexpr int kMaxFixedStepsPerFrame = 20;

    double time = 0;          // game time in seconds (fixed-step clock inside a fixed step)
    double frameTime = 0;     // game time of the current frame
    double fixedTime = 0;     // game time of the last fixed step
    double unscaledTime = 0;  // real time since start
    float deltaTime = 0;      // game time step of this frame (fixedDeltaTime inside a fixed step)
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = kFixedDeltaTime;
    float timeScale = 1;
    long frameCount = 0;
    bool inFixedStep = false;
    // Game time this frame added to frameTime, exactly (a race replay keeps it to run the same
    // frames again).
    double frameStep = 0;

    // A new frame after realDeltaSeconds of real time.
    void BeginFrame(double realDeltaSeconds) {
        if (realDeltaSeconds < 0) realDeltaSeconds = 0;
        ++frameCount;
        unscaledDeltaTime = static_cast<float>(realDeltaSeconds);
        unscaledTime += realDeltaSeconds;
        const double gameStep =
            std::min(realDeltaSeconds, static_cast<double>(kMaximumDeltaTime)) * timeScale;
        frameTime += gameStep;
        frameStep = gameStep;
        time = frameTime;
        deltaTime = static_cast<float>(frameStep);
    }
    // Whether another fixed step is due in this frame after `stepsThisFrame` of them.
    bool FixedStepDue(int stepsThisFrame) const {
        return fixedTime + fixedDeltaTime <= frameTime + 1e-9 &&
               stepsThisFrame < kMaxFixedStepsPerFrame;
    }
    void BeginFixedStep() {
        inFixedStep = true;
        fixedTime += fixedDeltaTime;
        time = fixedTime;
        deltaTime = fixedDeltaTime;
    }
    void EndFixedStep() { inFixedStep = false; }
    // Back to the frame's clock once the frame's fixed steps have run; a frame that hit the cap
    // lets the fixed clock drop the steps it could not run.
    void EndFixedSteps(int steps) {
        if (steps == kMaxFixedStepsPerFrame)
            fixedTime = std::max(fixedTime, frameTime - fixedDeltaTime);
        time = frameTime;
        deltaTime = static_cast<float>(frameStep);
    }
};

}  // namespace engine
