#pragma once
// The single-player race scene "GameScene": its objects, layout and button bindings.
namespace engine {
class World;
}

void RegisterGameScene(engine::World& w);
