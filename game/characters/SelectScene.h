#pragma once
// "SelectScene": the character select screen's layout, the carousel stage and its camera.
namespace engine {
class World;
}

void RegisterSelectScene(engine::World& world);
