// CPU the game server spends checking one uploaded race replay: decoding the file and racing it
// again through the race rules (about a thousand fixed steps of four runners), for a race
// recorded at 60 and at 144 frames a second. The goal is well under 0.1 ms per replay.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/race/RaceReplay.h"
#include "game/race/RaceSimulator.h"
#include "services/gameserver/ReplayCheck.h"

namespace {

// A race as the race scene records it: a fresh clock, fps frames a second, taps at tps from
// just after the start signal; its time is the one the rules give it.
std::string Recorded(int fps, int tps, int* heldMs, long* steps) {
    RaceReplay r;
    r.seed = 20261224;
    r.level = 3;
    r.parameter[0] = 80;
    r.parameter[1] = 60;
    const double frame = 1.0 / fps;
    r.clockTime = r.clockFrameTime = frame;
    r.clockFrameStep = frame;
    r.clockFrameCount = 1;
    const int frames = fps * 40;
    for (int i = 0; i < frames; ++i) r.AddFrame(frame);
    const double firstTap = 2.75, gap = 1.0 / tps;
    int side = 0;
    for (double t = firstTap; t < 40; t += gap)
        r.taps.push_back(
            {static_cast<std::uint32_t>(t * fps), static_cast<std::uint8_t>(side ^= 1), false});
    RaceSetup s;
    s.replay = &r;
    r.lane = RaceSimulator(s).Run().playerLane;
    const RaceResult res = RaceSimulator(s).Run();
    const LaneResult& me = res.lanes[static_cast<std::size_t>(res.playerLane)];
    r.time = me.raceTime;
    r.place = me.place;
    *heldMs = RaceTimeMillis(me.raceTime);
    *steps = res.fixedSteps;
    return EncodeReplay(r);
}

void CheckOneReplay(benchmark::State& state) {
    int held = 0;
    long steps = 0;
    const std::string bytes =
        Recorded(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), &held, &steps);
    for (auto _ : state) {
        auto result = gameserver::CheckReplay(bytes, held);
        if (result.verdict != gameserver::ReplayVerdict::Agrees) state.SkipWithError("disagrees");
        benchmark::DoNotOptimize(result);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["fixed_steps"] = static_cast<double>(steps);
}
BENCHMARK(CheckOneReplay)
    ->ArgNames({"fps", "tps"})
    ->Args({60, 12})
    ->Args({144, 12})
    ->Args({60, 20})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // --checks N: only check the 60 fps replay N times (for an instruction count under
    // valgrind --tool=callgrind, which the shared machine's timings cannot give).
    if (argc == 3 && std::string(argv[1]) == "--checks") {
        int held = 0;
        long steps = 0;
        const std::string bytes = Recorded(60, 12, &held, &steps);
        const int n = std::atoi(argv[2]);
        int agreed = 0;
        for (int i = 0; i < n; ++i)
            agreed +=
                gameserver::CheckReplay(bytes, held).verdict == gameserver::ReplayVerdict::Agrees;
        std::printf("%d of %d replays agreed\n", agreed, n);
        return agreed == n ? 0 : 1;
    }
    std::printf(
        "replay_check_bench: CPU time per uploaded replay checked (decode + race again); goal "
        "< 100 us\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
