#pragma once
// The prepared animations of the front screens: a pop of an object's scale (counter texts when
// their value changes, a stamp landing on a bonus slot) that can be replayed or jumped to its
// end, with an event when it lands.
#include "engine/Behaviour.h"
#include "engine/Event.h"

class PopAnimation : public engine::Behaviour {
  public:
    float fromScale = 1.6f;
    float duration = 0.35f;
    float delay = 0;
    // Fades in from transparent as it lands (stamps); counters keep their opacity.
    bool fadeIn = false;
    engine::Event<> onLanded;

    // Rewinds and plays from the start.
    void Replay();
    // Shows the end pose at once, without the landing event.
    void JumpToEnd();
    bool isPlaying() const { return tween_ != 0; }

  protected:
    void OnDestroy() override;

  private:
    void Apply(float t);
    int tween_ = 0;
};
