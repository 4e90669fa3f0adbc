#pragma once
// "TitleScene": the hub. For now a placeholder screen with the logo and a line of text in
// each language; the menu grows as the screens land.
#include "engine/Behaviour.h"

namespace engine {
class World;
}

class TitleController : public engine::Behaviour {
  protected:
    void Awake() override;
    void Start() override;
};

void RegisterTitleScene(engine::World& w);
