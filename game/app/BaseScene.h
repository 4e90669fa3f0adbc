#pragma once
// The bootstrap scene "Base": the long-lived managers, the fade layer and the message dialog.
namespace engine {
class World;
}
struct GameSettings;

void RegisterBaseScene(engine::World& w, const GameSettings& settings);
