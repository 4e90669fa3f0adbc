#pragma once
// Plays an online race without a display: from the title into the lobby, random matchmaking,
// the room, the race with a built-in tapper and the result, printing one JSON line per event
// (room joined, players, start, finish, result). Frames keep pace with the wall clock, since
// the other players' games and the room server run in real time.
#include <functional>
#include <string>

namespace engine {
class World;
}

struct HeadlessOnlineOptions {
    float tapsPerSecond = 10.0f;
    float firstTouchDelay = 0.1f;  // seconds after the start signal
    double frameSeconds = 1.0 / 60.0;
    double maxSeconds = 120;
    // Stay in the room this long after the result, so that the others see every runner's
    // corrected place before this game leaves.
    double lingerSeconds = 5;
    // Wall-clock time (milliseconds since 1970) before which the lobby's matching is not tapped,
    // so that players started together also ask to meet together; 0: at once.
    long long matchAtMs = 0;
};

class HeadlessOnlinePlayer {
  public:
    using Emit = std::function<void(const std::string& jsonLine)>;
    HeadlessOnlinePlayer(engine::World& world, HeadlessOnlineOptions o, Emit emit);
    // Returns 0 after the result, otherwise an exit code with `error` telling why.
    int Run(const std::function<void(double)>& advanceClock, std::string& error);
    // Called after every frame (pictures of the run).
    std::function<void()> onFrame;

  private:
    engine::World& world_;
    HeadlessOnlineOptions o_;
    Emit emit_;
};
