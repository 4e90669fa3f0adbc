/*
 * Builds a replay in memory between Begin and Finish and ignores frames and taps outside that
 * span. A recording that skips a frame or outgrows a limit is marked as overflowed but carries on,
 * and complete() then turns it down.
 */
#include "game/race/RaceRecorder.h"

void RaceRecorder::Begin(const engine::Time& clock, std::uint64_t seed, int level, int character,
                         const std::array<int, 4>& parameter, int lane) {
    replay_ = RaceReplay{};
    replay_.seed = seed;
    replay_.level = level;
    replay_.character = character;
    replay_.lane = lane;
    // Clamped before narrowing to a byte, so 300 is stored as 255 and does not wrap to 44.
    for (std::size_t i = 0; i < 4; ++i)
        replay_.parameter[i] = static_cast<std::uint8_t>(parameter[i] < 0     ? 0
                                                         : parameter[i] > 255 ? 255
                                                                              : parameter[i]);
    replay_.clockTime = clock.time;
    replay_.clockFrameTime = clock.frameTime;
    replay_.clockFixedTime = clock.fixedTime;
    replay_.clockFrameStep = clock.frameStep;
    replay_.clockFrameCount = clock.frameCount;
    // The frame of Begin counts as frame 0, so the first one Frame adds is frame 1.
    firstFrame_ = lastFrame_ = clock.frameCount;
    recording_ = true;
    finished_ = overflow_ = false;
}

void RaceRecorder::Frame(const engine::Time& clock) {
    if (!recording_ || clock.frameCount <= lastFrame_) return;
    // One entry per frame: the race scene's Update sees every frame.
    if (clock.frameCount != lastFrame_ + 1) overflow_ = true;
    lastFrame_ = clock.frameCount;
    replay_.AddFrame(clock.frameStep);
    if (replay_.FrameCount() > kMaxReplayFrames) overflow_ = true;
}

void RaceRecorder::Tap(const engine::Time& clock, int side, bool key) {
    if (!recording_) return;
    if (replay_.taps.size() >= kMaxReplayTaps) {
        overflow_ = true;
        return;
    }
    ReplayTap t;
    // Counted from Begin: if that was frame 1000, a tap in frame 1003 is stored as 3.
    t.frame = static_cast<std::uint32_t>(clock.frameCount - firstFrame_);
    t.side = static_cast<std::uint8_t>(side == 0 ? 0 : 1);
    t.key = key;
    replay_.taps.push_back(t);
}

void RaceRecorder::Finish(float time, int place) {
    // Also keeps a second Finish from overwriting the result.
    if (!recording_) return;
    replay_.time = time;
    replay_.place = place;
    recording_ = false;
    finished_ = true;
}
