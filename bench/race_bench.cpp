// Headless race throughput and allocations. Prints a balance table, then full simulated races
// per second on one core (the simulator on the rules alone, and the same race on the race
// scene's behaviours in a World) and heap allocations per fixed step once the race is running
// (counted in this binary through a replaced global operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "game/race/RaceSimulator.h"
#include "game/race/WorldRaceSimulator.h"

namespace {
std::atomic<long long> gAllocations{0};
}

// The replaced new and delete below are a matched malloc/free pair; GCC cannot see that once
// they are inlined into each other.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return ::operator new(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return ::operator new(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

RaceSetup BenchSetup(std::uint64_t seed, int level) {
    RaceSetup s;
    s.seed = seed;
    s.level = level;
    s.tapper.tapsPerSecond = 9;
    s.tapper.missProbability = 0.05f;
    return s;
}

// One full race on the rules alone: set-up, countdown, run until all four have finished.
void BM_FullRace(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::uint64_t seed = 1;
    long steps = 0;
    for (auto _ : state) {
        RaceSimulator sim(BenchSetup(seed++, level));
        RaceResult r = sim.Run();
        steps += r.fixedSteps;
        benchmark::DoNotOptimize(r.positionHash);
    }
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["steps/race"] =
        static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullRace)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// The headline figure: races of every level in turn, five runs, their median and spread (a
// shared machine's neighbours show in single runs).
void BM_FullRaceAnyLevel(benchmark::State& state) {
    std::uint64_t seed = 1;
    for (auto _ : state) {
        RaceResult r = RaceSimulator(BenchSetup(seed, static_cast<int>(seed % 7))).Run();
        ++seed;
        benchmark::DoNotOptimize(r.positionHash);
    }
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRaceAnyLevel)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The same race with frames of several fixed steps (the human's taps land per frame).
void BM_FullRaceFrames(benchmark::State& state) {
    const double frameSeconds = 1.0 / static_cast<double>(state.range(0));
    std::uint64_t seed = 1;
    for (auto _ : state) {
        RaceSetup s = BenchSetup(seed++, 3);
        s.frameSeconds = frameSeconds;
        RaceResult r = RaceSimulator(s).Run();
        benchmark::DoNotOptimize(r.positionHash);
    }
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRaceFrames)->Arg(60)->Arg(50)->Arg(25)->Arg(10)->Unit(benchmark::kMicrosecond);

// The same race run by the race scene's behaviours in a World, for comparison.
void BM_WorldRace(benchmark::State& state) {
    const WorldRaceOptions options{.finishTrigger = state.range(0) != 0};
    std::uint64_t seed = 1;
    for (auto _ : state) {
        RaceResult r = WorldRaceSimulator(BenchSetup(seed++, 3), options).Run();
        benchmark::DoNotOptimize(r.positionHash);
    }
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldRace)->ArgName("trigger")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Heap allocations per fixed step while the race runs (set-up and countdown excluded).
template <class Sim>
void CountAllocationsPerStep(Sim& sim, long long& allocations, long& steps) {
    sim.Build();
    while (!sim.started() && sim.StepFrame()) {
    }
    const long steps0 = sim.fixedSteps();
    const long long a0 = gAllocations.load();
    while (sim.StepFrame()) {
    }
    allocations += gAllocations.load() - a0;
    steps += sim.fixedSteps() - steps0;
}

void ReportAllocations(benchmark::State& state, long long allocations, long steps) {
    state.counters["allocs/step"] =
        steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
    state.counters["allocs/race"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_AllocationsPerFixedStep(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::uint64_t seed = 100;
    long long allocations = 0;
    long steps = 0;
    for (auto _ : state) {
        RaceSimulator sim(BenchSetup(seed++, level));
        CountAllocationsPerStep(sim, allocations, steps);
    }
    ReportAllocations(state, allocations, steps);
}
BENCHMARK(BM_AllocationsPerFixedStep)->Arg(0)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);

// The behaviours in a World allocate nothing per step either; with the race scene's trigger
// finish the engine keeps a node per overlap that begins, about once per runner at the line.
void BM_AllocationsPerFixedStepInWorld(benchmark::State& state) {
    const WorldRaceOptions options{.finishTrigger = state.range(0) != 0};
    std::uint64_t seed = 100;
    long long allocations = 0;
    long steps = 0;
    for (auto _ : state) {
        WorldRaceSimulator sim(BenchSetup(seed++, 3), options);
        CountAllocationsPerStep(sim, allocations, steps);
    }
    ReportAllocations(state, allocations, steps);
}
BENCHMARK(BM_AllocationsPerFixedStepInWorld)
    ->ArgName("trigger")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// Setting a race up without running it.
void BM_BuildOnly(benchmark::State& state) {
    std::uint64_t seed = 1;
    for (auto _ : state) {
        RaceSimulator sim(BenchSetup(seed++, 3));
        sim.Build();
        benchmark::DoNotOptimize(sim.playerLane());
    }
}
BENCHMARK(BM_BuildOnly)->Unit(benchmark::kMicrosecond);

// A balance table before the timings: for each level and tapping rate, how a mid-statistic
// human (all four statistics 50, 5 % misses) places against the computer runners over many
// seeds: mean place, wins, and mean finishing time.
void PrintBalance() {
    constexpr int kSeeds = 100;
    const float rates[] = {10, 13, 16};
    std::printf("balance: human with statistics 50, 5%% misses, %d seeds per cell\n", kSeeds);
    std::printf("level");
    for (float tps : rates)
        std::printf("   %2.0f taps/s: place wins  time", static_cast<double>(tps));
    std::printf("\n");
    for (int level = 0; level <= 6; ++level) {
        std::printf("%5d", level);
        for (float tps : rates) {
            double place = 0, time = 0;
            int wins = 0;
            for (int i = 0; i < kSeeds; ++i) {
                RaceSetup setup = BenchSetup(5000 + static_cast<std::uint64_t>(i), level);
                setup.tapper.tapsPerSecond = tps;
                RaceResult r = RaceSimulator(setup).Run();
                const LaneResult& me = r.lanes[static_cast<std::size_t>(r.playerLane)];
                place += me.place;
                wins += me.place == 1;
                time += me.raceTime;
            }
            std::printf("   %16.2f %4d %5.2fs", place / kSeeds, wins, time / kSeeds);
        }
        std::printf("\n");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    PrintBalance();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
