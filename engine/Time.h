#pragma once
// Frame time as the game sees it. Game time is scaled (it stands still at time scale 0);
// real time is not. During a fixed step, `time` is the fixed-step clock.

namespace engine {

struct Time {
    static constexpr float kFixedDeltaTime = 0.02f;
    // A slow frame advances game time by at most this much, so the fixed step cannot spiral.
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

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
};

}  // namespace engine
