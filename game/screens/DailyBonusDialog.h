#pragma once
// The daily bonus dialog's panel on the title canvas: seven slots with their amounts and stamps,
// the cycle text and the close button. It opens and closes through its DialogScript.
namespace engine {
class GameObject;
class World;
}  // namespace engine

class DailyBonusController;

DailyBonusController* BuildDailyBonusDialog(engine::World& w, engine::GameObject* canvas);
