#pragma once
// The statistics panel: for each of the four statistics a bar of the value, a second bar of the
// character's cap behind it, and the value as a number. Shared by the character select screen
// and the status-up dialog.
#include <array>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "game/profile/ParameterType.h"

namespace engine {
class Slider;
class Text;
class World;
class GameObject;
}  // namespace engine

class ParameterPanelScript : public engine::Behaviour {
  public:
    // Scene values, index = ParameterType.
    std::array<engine::Slider*, 4> sliderParameters{};
    std::array<engine::Slider*, 4> sliderMaxParameters{};
    std::array<engine::Text*, 4> textValues{};

    // Bar `type` shows p / 100, its cap bar the character's cap / 100, its text p.
    void SetSliderParameter(int charaNum, int p, ParameterType type);

    // A panel of four labelled rows (names in the profile's language) at `pos` on `parent`.
    static ParameterPanelScript* Build(engine::World& w, engine::GameObject* parent,
                                       engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size);
};
