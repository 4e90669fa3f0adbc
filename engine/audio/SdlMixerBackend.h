#pragma once
// AudioBackend on SDL_mixer: one mixer channel per backend channel. Clips are handed to SDL as
// in-memory WAV files so that SDL converts them to whatever format the device opened with.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Audio.h"

struct Mix_Chunk;

namespace engine::audio {

class SdlMixerBackend : public AudioBackend {
  public:
    using Log = std::function<void(const std::string&)>;

    // Opens the default device; when that fails (no sound card), retries on SDL's dummy driver,
    // which plays in real time into nothing. nullptr when neither opens, or when another
    // SdlMixerBackend is open (SDL_mixer is process-wide).
    static std::unique_ptr<SdlMixerBackend> Open(int channels, const Log& log);
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    ClipId AddClip(const AudioClip& clip) override;
    int ChannelCount() const override { return channels_; }
    void Play(int channel, ClipId clip, float volume, bool loop) override;
    void Stop(int channel) override;
    void SetVolume(int channel, float volume) override;
    bool IsPlaying(int channel) const override;
    // False on the dummy and disk drivers: the mixer runs, but nobody hears it.
    bool HasDevice() const override;

    const std::string& DriverName() const { return driver_; }

  private:
    SdlMixerBackend(int channels, std::string driver)
        : channels_(channels), driver_(std::move(driver)) {}
    bool Valid(int channel) const { return channel >= 0 && channel < channels_; }

    int channels_;
    std::string driver_;
    std::vector<Mix_Chunk*> chunks_;
};

}  // namespace engine::audio
