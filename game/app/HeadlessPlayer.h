#pragma once
// Plays the real game without a display: from the bootstrap scene through the title hub into
// a single-player race, tapping with a built-in tapper, and reports one JSON line per event
// (scene loaded, start verdict, each runner's finish, the result, requests sent).
#include <functional>
#include <string>

namespace engine {
class World;
}

struct HeadlessPlayerOptions {
    int level = 0;  // the level to race (a first race is always the tutorial's level 0)
    float tapsPerSecond = 12.0f;    // alternating left and right
    float firstTouchDelay = 0.08f;  // seconds after the start signal; negative: before it
    double frameSeconds = 1.0 / 60.0;
    double maxSeconds = 300;   // give up after this much game time
    double lingerSeconds = 0;  // keep playing frames this long after the result (pictures)
};

class HeadlessPlayer {
  public:
    using Emit = std::function<void(const std::string& jsonLine)>;
    HeadlessPlayer(engine::World& world, HeadlessPlayerOptions o, Emit emit);
    // Runs frames (and `advanceClock` with each frame's seconds) until the result was shown.
    // Returns 0 on success, otherwise an exit code, with `error` telling why.
    int Run(const std::function<void(double)>& advanceClock, std::string& error);
    // Called after every frame (pictures of the run).
    std::function<void()> onFrame;

  private:
    engine::World& world_;
    HeadlessPlayerOptions o_;
    Emit emit_;
};
