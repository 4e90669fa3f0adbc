#pragma once
// Picks the audio backend for a run: SDL_mixer when a device is wanted and opens, otherwise the
// recording null backend. Either way the game's code is the same.
#include <functional>
#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/audio/NullAudioBackend.h"

namespace engine::audio {

// Logs "no audio device: running silent" once when the game will be silent although a device
// was wanted (no device opens, or only SDL's dummy driver does).
std::unique_ptr<AudioBackend> MakeAudioBackend(bool wantDevice,
                                               std::function<void(const std::string&)> log,
                                               int channels = kDefaultAudioChannels);

}  // namespace engine::audio
