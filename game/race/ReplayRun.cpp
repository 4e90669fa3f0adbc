/*
 * Decodes a saved race, simulates it with a stats collector attached and emits the outcome as JSON
 * lines. The simulated place and time are then compared with the recorded ones, and that
 * comparison decides the return code. The events go out before the verdict, so a disagreeing
 * replay still prints its race and result.
 */
#include "game/race/ReplayRun.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "game/race/RaceReplay.h"
#include "game/race/RaceSimulator.h"
#include "game/race/StatsView.h"

using nlohmann::json;

json StatsJson(const RaceStats& s) {
    const StatsFigures f = StatsFigures::Of(s);
    // Rounds to the nearest multiple of the unit: 11.46 with unit 0.1 becomes 115 * 0.1, so 11.5.
    auto shown = [](float v, double unit) {
        return std::round(static_cast<double>(v) / unit) * unit;
    };
    return {{"reaction", f.reaction ? json(shown(*f.reaction, 0.01)) : json(nullptr)},
            {"topSpeed", shown(f.topSpeed, 0.1)},
            {"maxCombo", f.maxCombo},
            {"tapsPerSecond", shown(f.tapsPerSecond, 0.1)},
            {"misses", f.misses}};
}

int RunReplay(std::string_view bytes, std::string& error,
              const std::function<void(const std::string&)>& emit) {
    auto replay = DecodeReplay(bytes, &error);
    if (!replay) return 1;
    RaceSetup setup;
    // The setup holds a pointer, so the decoded replay has to outlive the simulation.
    setup.replay = &*replay;
    RaceStats stats;
    RaceSimulator sim(setup);
    sim.CollectStats(&stats);
    const RaceResult r = sim.Run();
    emit(json{{"event", "race"},
              {"seed", replay->seed},
              {"level", replay->level},
              {"lane", r.playerLane},
              {"replay", true}}
             .dump());
    std::array<std::size_t, 4> order{0, 1, 2, 3};
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Place 0 means the lane did not finish; 99 sorts it behind the finishers, and the loop
        // below skips it.
        const int pa = r.lanes[a].place == 0 ? 99 : r.lanes[a].place;
        const int pb = r.lanes[b].place == 0 ? 99 : r.lanes[b].place;
        return pa < pb;
    });
    for (std::size_t i : order) {
        if (r.lanes[i].place == 0) continue;
        emit(json{{"event", "finish"},
                  {"lane", i},
                  {"place", r.lanes[i].place},
                  {"time", std::round(r.lanes[i].raceTime * 100.0f) / 100.0},
                  {"player", r.lanes[i].isPlayer}}
                 .dump());
    }
    // A missing player lane is negative, so lane 0 stands in to keep the index valid.
    const LaneResult& me = r.lanes[static_cast<std::size_t>(std::max(0, r.playerLane))];
    // The times are compared exactly, without a tolerance.
    const bool agrees =
        !r.replayMismatch && me.place == replay->place && me.raceTime == replay->time;
    emit(json{{"event", "result"},
              {"place", me.place},
              {"time", me.raceTime},
              {"level", replay->level},
              {"recorded", {{"place", replay->place}, {"time", replay->time}}},
              {"stats", StatsJson(stats)},
              {"agrees", agrees}}
             .dump());
    if (!agrees) {
        error = r.replayMismatch ? "the replay does not run to the end of its race"
                                 : "the replay's race gives another time than it recorded";
        return 6;
    }
    return 0;
}
