#pragma once
// The statistics panel: one bar per statistic with its cap shown behind it and the value in
// figures. Bars run 0 to 1 for values 0 to 100. Shared by the status-up dialog and the
// character select screen.
#include <array>

#include "engine/Behaviour.h"
#include "game/profile/ParameterType.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class ParameterPanelScript : public engine::Behaviour {
  public:
    // Index = ParameterType. The bars are horizontally filled images.
    std::array<engine::Image*, 4> sliderParameters{};
    std::array<engine::Image*, 4> sliderMaxParameters{};
    std::array<engine::Text*, 4> textValues{};

    void SetSliderParameter(int charaNum, int p, ParameterType type);
};
