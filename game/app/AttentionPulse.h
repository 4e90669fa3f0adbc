#pragma once
// A button's attention animation: its object swells and shrinks in a loop while playing.
// Stop puts it back at its start (scale 1) and pauses, as a paused animation reset to 0 does.
#include "engine/Behaviour.h"

class AttentionPulse : public engine::Behaviour {
  public:
    float amount = 0.08f;  // extra scale at the peak
    float period = 0.9f;   // seconds per swell
    bool playOnStart = false;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }

  protected:
    void Start() override;
    void Update() override;

  private:
    bool playing_ = false;
    float t_ = 0;
};
