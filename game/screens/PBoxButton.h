#pragma once
// The title's present-box button: lit while a present waits (checked about once a second), and
// a tap grants the present, shows its message and acknowledges it to the server.
#include <vector>

#include "engine/Behaviour.h"

namespace engine {
class Button;
class Graphic;
}  // namespace engine

class CoinButton;
class DrinkButton;

class PBoxButton : public engine::Behaviour {
  public:
    // Scene values.
    std::vector<engine::Graphic*> images;
    engine::Button* buttonPBox = nullptr;
    CoinButton* coinButton = nullptr;
    DrinkButton* drinkButton = nullptr;

    // Run-time.
    bool prevOn = true;
    float etime = 0;

    void OnClickPBox();

  protected:
    void Start() override;
    void Update() override;

  private:
    void Refresh();
};
