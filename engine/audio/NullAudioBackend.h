#pragma once
// An audio backend that plays nothing and remembers every call: tests read its log, and a
// machine without a sound device runs on it silently. Time passes only through Advance(), so a
// test decides when a one-shot clip has finished.
#include <vector>

#include "engine/Audio.h"

namespace engine::audio {

// Enough for one music channel, 20 effect channels and 16 voice channels.
constexpr int kDefaultAudioChannels = 37;

class NullAudioBackend : public AudioBackend {
  public:
    enum class Op { Play, Stop, SetVolume };
    struct Call {
        Op op;
        int channel;
        ClipId clip;   // Play only, else -1
        float volume;  // Play and SetVolume, else 0
        bool loop;
    };

    explicit NullAudioBackend(int channels = kDefaultAudioChannels);

    ClipId AddClip(const AudioClip& clip) override;
    int ChannelCount() const override { return int(channels_.size()); }
    void Play(int channel, ClipId clip, float volume, bool loop) override;
    void Stop(int channel) override;
    void SetVolume(int channel, float volume) override;
    bool IsPlaying(int channel) const override;
    bool HasDevice() const override { return false; }

    // Lets playback time pass: one-shot clips whose length has elapsed stop playing.
    void Advance(double seconds);

    std::vector<Call> calls;  // every Play, Stop and SetVolume, in order

    // Conveniences over the log and the channel state.
    std::vector<PlayRecord> Plays() const;
    int PlayCount(ClipId clip) const;
    ClipId ClipOn(int channel) const;  // the clip last played there while playing, else -1
    float Volume(int channel) const;
    int ClipCount() const { return int(clipSeconds_.size()); }

  private:
    struct Channel {
        ClipId clip = -1;
        float volume = 1.0f;
        bool loop = false;
        bool playing = false;
        double remaining = 0.0;
    };
    bool Valid(int channel) const { return channel >= 0 && channel < int(channels_.size()); }
    std::vector<Channel> channels_;
    std::vector<double> clipSeconds_;
};

}  // namespace engine::audio
