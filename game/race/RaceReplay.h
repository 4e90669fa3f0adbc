#pragma once
// A single-player race as data: its seed, its set-up (level, the human's character and
// statistics, the human's lane), the frame clock as it stood when the start sequence began,
// the game time of every later frame, and the human's taps with their frame and side. Running
// it through RaceSimulator gives the same race to the fixed step, so the game keeps it for a
// ghost and the game server re-runs it to check a best time.
//
// The file is small and versioned: a replay from another file format or another version of the
// race rules is refused with a message that says so, as is anything truncated, oversized or out
// of range, before a single step runs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Bumped whenever a change to the race rules would run an old replay differently.
inline constexpr std::uint16_t kRaceRulesVersion = 1;
inline constexpr std::uint16_t kReplayFormatVersion = 1;
// Large enough for a race at several hundred frames per second; small enough to upload in one
// form field.
inline constexpr std::size_t kMaxReplayBytes = 40 * 1024;
// What a hand can do within one frame, and in one race.
inline constexpr int kMaxReplayTapsPerFrame = 16;
inline constexpr std::size_t kMaxReplayTaps = 4096;
// Frames and game seconds after the start sequence began (a long pause is many frames).
inline constexpr std::uint32_t kMaxReplayFrames = 500000;
inline constexpr double kMaxReplayGameSeconds = 300;

struct ReplayTap {
    std::uint32_t frame = 0;  // frames after the one the start sequence began in
    std::uint8_t side = 0;    // 0 left, 1 right
    bool key = false;         // the A or D key (judged after the frame's fixed steps)
};

// Frames that each added the same game time.
struct ReplayFrameRun {
    std::uint16_t count = 0;
    double step = 0;
};

struct RaceReplay {
    std::uint16_t rulesVersion = kRaceRulesVersion;
    std::uint64_t seed = 0;
    int level = 0;
    int character = 0;  // the human's character 0 to 15 (for the ghost's looks)
    int lane = 0;       // the lane the seed gives the human (checked when run)
    std::uint8_t parameter[4] = {50, 50, 50, 50};  // MaxSpeed, Accele, Brake, HP
    // What the race gave the human: the time to the finish step and the place.
    float time = 0;
    int place = 0;
    // The frame clock in the frame the start sequence began, after that frame had begun.
    double clockTime = 0, clockFrameTime = 0, clockFixedTime = 0, clockFrameStep = 0;
    std::int64_t clockFrameCount = 0;
    std::vector<ReplayFrameRun> frames;  // every later frame, in order
    std::vector<ReplayTap> taps;         // in frame order

    // Frames after the first, for the recorder.
    void AddFrame(double step);
    std::uint32_t FrameCount() const;  // after the first
};

// Whole milliseconds of a race time, as the time ranking holds it: the product taken in single
// precision, rounded half to even whatever the process's floating-point mode.
int RaceTimeMillis(float seconds);

// The file's bytes; empty when the replay would not fit in kMaxReplayBytes.
std::string EncodeReplay(const RaceReplay& replay);
// The replay, or none with a reason for the player or the server's log.
std::optional<RaceReplay> DecodeReplay(std::string_view bytes, std::string* error);
