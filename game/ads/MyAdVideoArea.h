#pragma once
// What the house video advert looks like on a screen: a framed, tappable area holding the
// video's picture, with a waiting indicator under it. The whole is inactive until the screen
// shows it.
#include "engine/Math.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

class MyAdVideoManager;

MyAdVideoManager* BuildMyAdVideoArea(engine::World& w, engine::GameObject* parent,
                                     engine::Vec2 position, engine::Vec2 size, bool jp);
