/*
 * Attaches a stats collector before the replay is raced again, and discards the figures on a
 * mismatch or a missing player lane.
 */
#include "game/race/RaceStats.h"

#include "game/race/RaceReplay.h"
#include "game/race/RaceSimulator.h"

std::optional<RaceStats> StatsOfReplay(const RaceReplay& replay) {
    RaceSetup setup;
    setup.replay = &replay;
    RaceStats stats;
    RaceSimulator sim(setup);
    sim.CollectStats(&stats);
    const RaceResult r = sim.Run();
    if (r.replayMismatch || r.playerLane < 0) return std::nullopt;
    return stats;
}
