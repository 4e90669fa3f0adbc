// CPU time per frame of the demo race scene at 1280x720 (targets: under 4 ms with rendering into
// the off-screen surface, under 0.2 ms without rendering), on one core. Also the 3D pass's own
// share (projection, lighting, clipping and depth sorting, drawn into a backend that discards
// the triangles) and the podium view. Each frame runs the scene by hand one 60 fps step and
// loops the race back to the start line so the camera keeps seeing runners.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/World.h"
#include "engine/render/RenderBackend.h"
#include "engine/render3d/Camera.h"
#include "engine/render3d/Render3D.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "game/race/RunnerFigure.h"
#include "game/race/TrackScenery.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

void Step(DemoRace& race, engine::World& w) {
    race.Advance(static_cast<float>(kFrame));
    if (race.runners[1]->transform().localPosition.x > 100)
        for (RunnerFigure* f : race.runners) f->transform().localPosition.x = 0;
    w.RunFrame(kFrame);
}

void Report(benchmark::State& state, engine::World& w) {
    const auto& s = engine::Render3D::Of(w)->lastStats();
    state.counters["triangles_in"] = s.triangles;
    state.counters["triangles_drawn"] = s.drawn;
    state.counters["renderers"] = s.renderers;
    state.counters["box_Mpx"] = s.boxPixels / 1e6;
}

// Draws the world into a 1280×720 off-screen surface; false (the benchmark skipped) without one.
bool UseOffscreenRenderer(benchmark::State& state, engine::World& w) {
    std::string error;
    auto r = engine::MakeOffscreenRenderer(1280, 720, error);
    if (!r) {
        state.SkipWithError(("no off-screen renderer: " + error).c_str());
        return false;
    }
    w.SetRenderer(std::move(r));
    return true;
}

void BM_RaceFrameOffscreen1280x720(benchmark::State& state) {
    engine::World w;
    w.log().SetEnabled(false);
    if (!UseOffscreenRenderer(state, w)) return;
    DemoRace race = BuildDemoRaceScene(w);
    // Argument 0 leaves the sky out (the frame is only cleared), to show what the sky costs.
    race.raceCamera->drawSky = state.range(0) != 0;
    for (int i = 0; i < 120; ++i) Step(race, w);
    for (auto _ : state) Step(race, w);
    Report(state, w);
}
BENCHMARK(BM_RaceFrameOffscreen1280x720)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_RaceFrame3DPassOnly(benchmark::State& state) {
    engine::World w;
    w.log().SetEnabled(false);
    w.SetRenderer(std::make_unique<engine::NullRenderBackend>(engine::Vec2{1280, 720}));
    DemoRace race = BuildDemoRaceScene(w);
    for (int i = 0; i < 120; ++i) Step(race, w);
    for (auto _ : state) Step(race, w);
    Report(state, w);
}
BENCHMARK(BM_RaceFrame3DPassOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RaceFrameWithoutRendering(benchmark::State& state) {
    engine::World w;
    w.log().SetEnabled(false);
    DemoRace race = BuildDemoRaceScene(w);
    for (int i = 0; i < 120; ++i) Step(race, w);
    for (auto _ : state) Step(race, w);
}
BENCHMARK(BM_RaceFrameWithoutRendering)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_PodiumFrameOffscreen1280x720(benchmark::State& state) {
    engine::World w;
    w.log().SetEnabled(false);
    if (!UseOffscreenRenderer(state, w)) return;
    DemoRace race = BuildDemoRaceScene(w);
    race.ShowPodium({2, 1, 3, 4});
    for (int i = 0; i < 60; ++i) w.RunFrame(kFrame);
    for (auto _ : state) w.RunFrame(kFrame);
    Report(state, w);
}
BENCHMARK(BM_PodiumFrameOffscreen1280x720)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
