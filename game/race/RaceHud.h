#pragma once
// Small presentation behaviours of the race screen: a bar handle that follows its bar's fill,
// the podium flash drawn as a white veil, and falling confetti.
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine
class FlashLight;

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
