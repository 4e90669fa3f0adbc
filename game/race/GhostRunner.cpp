/*
 * Runs the stored replay once, when the ghost is created, and afterwards only looks positions up
 * in the resulting samples. Create builds a faded runner figure and hands its ghost the samples.
 * FixedUpdate counts steps from the pace runner's start and places the figure at DistanceAt of
 * that count.
 */
#include "game/race/GhostRunner.h"

#include "engine/Animator.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "game/race/RaceReplay.h"
#include "game/race/RunnerFigure.h"
#include "game/race/RunnerModel.h"

namespace ghost_setting {
bool IsOn(const engine::Prefs& prefs) {
    return prefs.GetInt(KeyGhostOff, 0) == 0;
}
void Set(engine::Prefs& prefs, bool on) {
    prefs.SetInt(KeyGhostOff, on ? 0 : 1);
    prefs.Save();
}
}  // namespace ghost_setting

namespace {
engine::Color Faded(engine::Color c) {
    return c.WithAlpha(GhostRunner::kOpacity);
}
}  // namespace

GhostRunner* GhostRunner::Create(engine::World& w, const RaceReplay& best, const RunnerModel* pace,
                                 engine::Vec3 start) {
    auto stats = StatsOfReplay(best);
    // Tested before anything is built, so a replay that gives no samples leaves no object in the
    // world.
    if (!stats || stats->samples.empty()) return nullptr;
    engine::World::BuildScope scope(w);
    RunnerFigure* figure = RunnerFigure::Create(w, best.character, "GhostRunner");
    RunnerColors c = figure->colors();
    c.shirt = Faded(c.shirt);
    c.shorts = Faded(c.shorts);
    c.skin = Faded(c.skin);
    c.hair = Faded(c.hair);
    c.shoes = Faded(c.shoes);
    c.accent = Faded(c.accent);
    figure->SetColors(c);
    engine::GameObject& go = figure->gameObject();
    go.transform().SetPosition(start);
    go.transform().Rotate({0, 90, 0});
    auto* ghost = go.AddComponent<GhostRunner>();
    ghost->samples = std::move(stats->samples);
    ghost->pace = pace;
    ghost->start = start;
    ghost->animator = figure->animator;
    return ghost;
}

float GhostRunner::DistanceAt(long stepCount) const {
    if (stepCount <= 0 || samples.empty()) return 0;
    const auto n = static_cast<long>(samples.size());
    // The state after step k sits at index k - 1: with 300 samples, step 1 reads index 0 and step
    // 300 the last one.
    if (stepCount <= n) return samples[static_cast<std::size_t>(stepCount - 1)].distance;
    // Past the line the best run coasted on at its finishing speed.
    const RaceSample& last = samples.back();
    return last.distance +
           last.speed * engine::Time::kFixedDeltaTime * static_cast<float>(stepCount - n);
}

void GhostRunner::FixedUpdate() {
    if (!pace || !pace->isStarted || pace->stopflag) return;
    ++steps;
    engine::Vec3 p = start;
    p.x += DistanceAt(steps);
    transform().SetPosition(p);
    // Once the samples run out the index stays on the last one, so the animation keeps the
    // finishing speed while DistanceAt coasts on.
    const std::size_t i = std::min(static_cast<std::size_t>(steps - 1), samples.size() - 1);
    if (animator) {
        animator->SetFloat("Speed", samples[i].speed);
        // At speed 10 the animation plays at 1.2, and a standing runner still moves at 0.2.
        animator->speed = samples[i].speed / 10.0f + 0.2f;
    }
}
