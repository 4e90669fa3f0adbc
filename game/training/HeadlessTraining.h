#pragma once
// Runs a training end to end without a display, on the headless player's stepped clock: from the
// title into the training screen, start a length, let the clock jump on, collect the XP, and
// spend it on one statistic in the status-up dialog. One JSON line per step.
#include <functional>
#include <string>

namespace engine {
class World;
}

struct HeadlessTrainingOptions {
    int minutes = 30;          // the length to start; a training already running is collected
    double skipMinutes = 0;    // how far the clock jumps after the start (or at once if running)
    int statistic = 0;         // ParameterType to spend the XP on; -1 spends nothing
    bool stopAfterStart = false;  // quit once started: the training runs on while closed
    double frameSeconds = 1.0 / 60.0;
    double maxSeconds = 120;
};

class HeadlessTraining {
  public:
    using Emit = std::function<void(const std::string& jsonLine)>;
    HeadlessTraining(engine::World& world, HeadlessTrainingOptions o, Emit emit);
    // `advanceClock` moves the device clock on by the seconds given (each frame's, and the jump).
    // Returns 0 on success, otherwise an exit code with `error` telling why.
    int Run(const std::function<void(double)>& advanceClock, std::string& error);
    std::function<void()> onFrame;

  private:
    engine::World& world_;
    HeadlessTrainingOptions o_;
    Emit emit_;
};
