#pragma once
// The switch on the level select that turns the ghost of the best run on or off (the setting is
// kept in the plain store, see ghost_setting).
namespace engine {
class Button;
class GameObject;
class World;
}  // namespace engine

engine::Button* BuildGhostSwitch(engine::World& w, engine::GameObject* parent, bool jp);
