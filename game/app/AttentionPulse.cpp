/*
 * Turns accumulated unscaled time into a cosine-shaped scale while playing.
 */
#include "game/app/AttentionPulse.h"

#include <cmath>

#include "engine/World.h"

void AttentionPulse::Start() {
    if (playOnStart) Play();
}

void AttentionPulse::Play() {
    playing_ = true;
}

void AttentionPulse::Stop() {
    playing_ = false;
    t_ = 0;
    transform().localScale = {1, 1, 1};
}

void AttentionPulse::Update() {
    if (!playing_) return;
    t_ += world().time().unscaledDeltaTime;
    // Runs between 1 and 1 + amount: with the defaults 1.08 at 0.45 s, back to 1 at 0.9 s.
    const float s = 1 + amount * 0.5f * (1 - std::cos(2 * engine::kPi * t_ / period));
    transform().localScale = {s, s, 1};
}
