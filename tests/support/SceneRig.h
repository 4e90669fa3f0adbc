/*
 * Wraps a World so that a test can feed it input and step it by hand. The constructor installs the
 * null renderer, registers and loads the scene, and runs one frame before the test gets control.
 * Each input helper then advances exactly one frame, so its effects can be checked straight
 * afterwards.
 */
#pragma once
// A World with one scene whose builder the test supplies, drawn into nothing at 1280×720; the
// input helpers queue events and run one frame.
#include <functional>
#include <memory>
#include <string>

#include "engine/World.h"
#include "engine/render/RenderBackend.h"

namespace testing_support {

struct SceneRig {
    static constexpr double kFrame = 1.0 / 60.0;
    engine::World w;
    explicit SceneRig(std::function<void(engine::World&)> build,
                      const std::string& scene = "Test") {
        w.SetRenderer(std::make_unique<engine::NullRenderBackend>(engine::Vec2{1280, 720}));
        // The builder is captured by value because the registered scene outlives the constructor's
        // parameter.
        w.RegisterScene(scene, [build](engine::World& world, engine::Scene&) { build(world); });
        w.LoadScene(scene);
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) w.RunFrame(kFrame);
    }
    void Pointer(engine::PointerEvent::Type t, engine::Vec2 p, int id = 0) {
        w.input().QueuePointer({t, p, id});
        Frames(1);
    }
    void Down(engine::Vec2 p) { Pointer(engine::PointerEvent::Type::Down, p); }
    void Move(engine::Vec2 p) { Pointer(engine::PointerEvent::Type::Move, p); }
    void Up(engine::Vec2 p) { Pointer(engine::PointerEvent::Type::Up, p); }
    // Press and release land in the same frame; Down followed by Up spreads them over two.
    void Tap(engine::Vec2 p) {
        w.input().QueuePointer({engine::PointerEvent::Type::Down, p, 0});
        w.input().QueuePointer({engine::PointerEvent::Type::Up, p, 0});
        Frames(1);
    }
    void Key(engine::Key k) {
        w.input().QueueKeyDown(k);
        w.input().QueueKeyUp(k);
        Frames(1);
    }
    void Type(const std::string& utf8) {
        w.input().QueueText(utf8);
        Frames(1);
    }
};

}  // namespace testing_support
