#pragma once
// Small presentation behaviours of the race screen: a bar handle that follows its bar's fill,
// the podium flash drawn as a white veil, and falling confetti.
#include <array>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "game/app/UiStyle.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine
class FlashLight;

// A bar whose fill a controller sets over a dark back; `mask` bars cover their gauge from the
// right.
engine::Image* MakeFillBar(engine::World& w, engine::GameObject* parent, const std::string& name,
                           engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size,
                           engine::Color gauge, bool mask);
// The speed and stamina gauges at the top right of a race screen, with their read-outs.
void MakeGauges(engine::World& w, engine::GameObject* hud, ui_style::Lang L,
                engine::Image*& speedBar, engine::Text*& speedText, engine::Image*& hpBar,
                engine::Text*& hpText);
// The mini-map at the top of a race screen: one bar per lane filling with the runner's distance
// and a round handle that slides along with the fill (both race screens share it).
void MakeMiniMap(engine::World& w, engine::GameObject* hud, ui_style::Lang L,
                 std::array<engine::Image*, 4>& bars, std::array<engine::Image*, 4>& handles);

// Keeps a handle at the end of a horizontal fill bar.
class BarHandle : public engine::Behaviour {
  public:
    engine::Image* bar = nullptr;
    engine::RectTransform* handle = nullptr;

  protected:
    void LateUpdate() override;
};

// Shows a light's intensity as a white veil over the screen.
class FlashVeil : public engine::Behaviour {
  public:
    FlashLight* light = nullptr;
    engine::Image* veil = nullptr;

  protected:
    void LateUpdate() override;
};

// Confetti pieces falling over the result screen after Play().
class Confetti : public engine::Behaviour {
  public:
    void Play();

  protected:
    void Update() override;

  private:
    struct Piece {
        engine::RectTransform* rt;
        engine::Vec2 velocity;
        float spin;
    };
    std::vector<Piece> pieces_;
    bool playing_ = false;
};
