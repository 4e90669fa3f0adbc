#pragma once
// A prepared show animation of a UI panel: it slides from its place plus `slideFrom` to its place
// plus `moveBy`, optionally fading its opacity group in, and reports when it has ended.
#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Tween.h"

class PanelAnimation : public engine::Behaviour {
  public:
    engine::Vec2 slideFrom{};
    engine::Vec2 moveBy{};
    float duration = 0.5f;
    float delay = 0;
    bool fade = true;
    engine::Ease ease = engine::Ease::OutCubic;
    engine::Event<> onComplete;

    void Play();
    bool isPlaying() const { return tween_ != 0; }

  protected:
    void OnDestroy() override;

  private:
    int tween_ = 0;
};
