#pragma once
// "TitleScene": the hub. For now a placeholder screen with the logo and a line of text in
// each language; the menu grows as the screens land.
#include "game/app/ControllerBase.h"

namespace engine {
class World;
}

class TitleController : public ControllerBase {
  protected:
    void Start() override;
};

void RegisterTitleScene(engine::World& w);
