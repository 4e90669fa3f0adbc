#pragma once
// Audio playback behind an interface: clips are PCM buffers we synthesise; channels play one
// clip at a time with a volume and an optional loop. The SDL_mixer backend plays them; the
// recording null backend remembers what played, for tests and for machines without a device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// 16-bit signed interleaved stereo at 44100 Hz.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 2;
    std::vector<std::int16_t> samples;
    double Seconds() const {
        return samples.empty() ? 0.0 : double(samples.size()) / (double(sampleRate) * channels);
    }
};
using ClipId = int;  // index returned by AudioBackend::AddClip; -1 = none

struct PlayRecord {
    int channel;
    ClipId clip;
    float volume;
    bool loop;
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual ClipId AddClip(const AudioClip& clip) = 0;
    // Channels are numbered 0..ChannelCount()-1 and allocated by the caller.
    virtual int ChannelCount() const = 0;
    virtual void Play(int channel, ClipId clip, float volume, bool loop) = 0;
    virtual void Stop(int channel) = 0;
    virtual void SetVolume(int channel, float volume) = 0;
    virtual bool IsPlaying(int channel) const = 0;
    virtual bool HasDevice() const = 0;
};

}  // namespace engine
