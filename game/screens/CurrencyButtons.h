#pragma once
// The coin, drink and go-support counters placed on several screens. Each draws itself when
// its screen starts; the application manager finds them by their tags ("CoinButton",
// "DrinkButton", "GoSupportButton") to redraw them with their pulse after a reward.
#include "engine/Behaviour.h"

namespace engine {
class Text;
}

class CurrencyCounter : public engine::Behaviour {
  public:
    // Redraws the count, then replays the text's pulse when it has one.
    void DrawWithAnime();

  protected:
    void Awake() override;
    void Start() override;
    virtual void DrawCount() = 0;
    virtual engine::Text* CountText() const = 0;
};

class CoinButton : public CurrencyCounter {
  public:
    engine::Text* textCoins = nullptr;
    void DrawCoins() { DrawCount(); }
    void DrawCoinsWithAnime() { DrawWithAnime(); }

  protected:
    void DrawCount() override;
    engine::Text* CountText() const override { return textCoins; }
};

class DrinkButton : public CurrencyCounter {
  public:
    engine::Text* textDrinks = nullptr;
    void DrawDrinks() { DrawCount(); }
    void DrawDrinkssWithAnime() { DrawWithAnime(); }

  protected:
    void DrawCount() override;
    engine::Text* CountText() const override { return textDrinks; }
};

class GoSupportButton : public CurrencyCounter {
  public:
    engine::Text* textGoSupports = nullptr;
    void DrawGoSupports() { DrawCount(); }
    // Redraws the go-support count (the name is the drink counter's).
    void DrawDrinkssWithAnime() { DrawWithAnime(); }

  protected:
    void DrawCount() override;
    engine::Text* CountText() const override { return textGoSupports; }
};
