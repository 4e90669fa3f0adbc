// Headless race throughput and allocations. Prints a balance table, then full simulated races
// per second on one core and heap allocations per fixed step once the race is running (counted
// in this binary through a replaced global operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "game/race/RaceSimulator.h"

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

// One full race: build, countdown, run until all four have finished.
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

// The same race with frames of several fixed steps (the human's taps land per frame).
void BM_FullRaceFrames(benchmark::State& state) {
    const double frameSeconds = 1.0 / static_cast<double>(state.range(0));
    std::uint64_t seed = 1;
    for (auto _ : state) {
        RaceSetup s = BenchSetup(seed++, 3);
        s.frameSeconds = frameSeconds;
        RaceSimulator sim(s);
        RaceResult r = sim.Run();
        benchmark::DoNotOptimize(r.positionHash);
    }
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRaceFrames)->Arg(60)->Arg(50)->Arg(25)->Arg(10)->Unit(benchmark::kMicrosecond);

// Heap allocations per fixed step while the race runs (set-up excluded).
void BM_AllocationsPerFixedStep(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::uint64_t seed = 100;
    long long allocations = 0;
    long steps = 0;
    for (auto _ : state) {
        RaceSimulator sim(BenchSetup(seed++, level));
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
    state.counters["allocs/step"] =
        steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_AllocationsPerFixedStep)->Arg(0)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

// The same with the race scene's finish: runner boxes entering a trigger box. The engine keeps a
// node per overlap that begins, so a race allocates about once per runner at the line.
void BM_AllocationsPerFixedStepWithTrigger(benchmark::State& state) {
    std::uint64_t seed = 100;
    long long allocations = 0;
    long steps = 0;
    for (auto _ : state) {
        RaceSetup s = BenchSetup(seed++, 3);
        s.finishTrigger = true;
        RaceSimulator sim(s);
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
    state.counters["allocs/step"] =
        steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
    state.counters["allocs/race"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AllocationsPerFixedStepWithTrigger)->Unit(benchmark::kMillisecond);

void BM_FullRaceWithTrigger(benchmark::State& state) {
    std::uint64_t seed = 1;
    for (auto _ : state) {
        RaceSetup s = BenchSetup(seed++, 3);
        s.finishTrigger = true;
        RaceResult r = RaceSimulator(s).Run();
        benchmark::DoNotOptimize(r.positionHash);
    }
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRaceWithTrigger)->Unit(benchmark::kMicrosecond);

// Building the world and its four runners, without racing.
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
