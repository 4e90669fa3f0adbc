/*
 * Replays a recorded race through the simulator to judge a held best time, and keeps the resulting
 * marks per player behind a mutex.
 */
#include "services/gameserver/ReplayCheck.h"

#include <cstddef>

#include "game/race/RaceReplay.h"
#include "game/race/RaceSimulator.h"

namespace gameserver {

// The verdict starts as Refused, so both early returns refuse with only why filled in.
ReplayCheckResult CheckReplay(std::string_view bytes, int heldMs) {
    ReplayCheckResult out;
    auto replay = DecodeReplay(bytes, &out.why);
    if (!replay) return out;
    RaceSetup setup;
    setup.replay = &*replay;
    const RaceResult race = RaceSimulator(setup).Run();
    // A negative lane must be caught here, before it is used as an index below.
    if (race.replayMismatch || race.playerLane < 0) {
        out.why = "the replay does not run to the end of its race";
        return out;
    }
    const LaneResult& me = race.lanes[static_cast<std::size_t>(race.playerLane)];
    out.replayMs = RaceTimeMillis(me.raceTime);
    // The race must give the time the file says it gave and the time the ranking holds.
    const bool agrees = me.raceTime == replay->time && out.replayMs == heldMs;
    out.verdict = agrees ? ReplayVerdict::Agrees : ReplayVerdict::Disagrees;
    if (!agrees)
        out.why = "the replay's race takes " + std::to_string(out.replayMs) + " ms, not " +
                  std::to_string(heldMs) + " ms";
    return out;
}

void VerifiedTimes::Set(UserId user, int ms, Mark mark) {
    std::lock_guard lock(mutex_);
    Entry& e = marks_[user];
    // The old mark leaves the count before the new one enters, so disputing the same player twice
    // still counts once.
    if (e.mark == Mark::Disputed) --disputed_;
    e = {ms, mark};
    if (mark == Mark::Disputed) ++disputed_;
}

VerifiedTimes::Mark VerifiedTimes::Of(UserId user, int heldMs) const {
    std::lock_guard lock(mutex_);
    auto it = marks_.find(user);
    // A mark made for 12340 ms says nothing once 12100 is held, so it reads as None.
    if (it == marks_.end() || it->second.ms != heldMs) return Mark::None;
    return it->second.mark;
}

std::size_t VerifiedTimes::DisputedCount() const {
    std::lock_guard lock(mutex_);
    return disputed_;
}

}  // namespace gameserver
