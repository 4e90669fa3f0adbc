// One frame of the loop with 1,000 live behaviours, headless (target: under 50 µs on one core).
#include <benchmark/benchmark.h>

#include "engine/Behaviour.h"
#include "engine/World.h"

namespace {

// Measures the cost of World::RunFrame with 500 behaviours that override Update and 500 that
// override FixedUpdate, so that both callbacks are part of the load.
struct Spinner : engine::Behaviour {
    float angle = 0;
    void Update() override {
        angle += 90.0f * world().time().deltaTime;
        transform().localPosition.x += 0.001f;
    }
};

struct Stepper : engine::Behaviour {
    float v = 0;
    void FixedUpdate() override { v += world().time().fixedDeltaTime; }
};

void BM_FrameWith1000Behaviours(benchmark::State& state) {
    engine::World world;
    for (int i = 0; i < 1000; ++i) {
        engine::GameObject* go = world.CreateObject("Obj" + std::to_string(i));
        if (i % 2)
            go->AddComponent<Spinner>();
        else
            go->AddComponent<Stepper>();
    }
    // This frame runs before the timed loop, so work that only a world's first frame does stays
    // out of the figure.
    world.RunFrame(1.0 / 60.0);
    for (auto _ : state) world.RunFrame(1.0 / 60.0);
    state.SetLabel("1000 behaviours, 60 fps steps");
}
BENCHMARK(BM_FrameWith1000Behaviours)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
