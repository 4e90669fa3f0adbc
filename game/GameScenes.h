#pragma once
// Registers every scene of the game with the world.
namespace engine {
class World;
}
struct GameSettings;

void RegisterGameScenes(engine::World& w, const GameSettings& settings);
