/*
 * Simulates channel playback without sound. Each Play, Stop and SetVolume is first logged as it
 * was asked for, then applied to the channel state if its arguments are valid. The queries read
 * either the log or that state, so the two can differ after a rejected call. Clips are reduced to
 * their lengths, which Advance() counts down.
 */
#include "engine/audio/NullAudioBackend.h"

#include <algorithm>

namespace engine::audio {

// A negative count gives no channels, so the conversion to size_t can't wrap to a huge size.
NullAudioBackend::NullAudioBackend(int channels) : channels_(std::size_t(std::max(0, channels))) {}

ClipId NullAudioBackend::AddClip(const AudioClip& clip) {
    clipSeconds_.push_back(clip.Seconds());
    return ClipId(clipSeconds_.size() - 1);
}

void NullAudioBackend::Play(int channel, ClipId clip, float volume, bool loop) {
    // Logged before the checks and with the volume unclamped, so a test sees the request itself,
    // even one for a bad channel or clip.
    calls.push_back({Op::Play, channel, clip, volume, loop});
    if (!Valid(channel) || clip < 0 || clip >= ClipCount()) return;
    Channel& c = channels_[std::size_t(channel)];
    // Replaces whatever the channel was playing and restarts the countdown at the clip's full
    // length.
    c = {clip, std::clamp(volume, 0.0f, 1.0f), loop, true, clipSeconds_[std::size_t(clip)]};
    // A clip without samples ends at once, as it would on a device.
    if (!loop && c.remaining <= 0.0) c.playing = false;
}

void NullAudioBackend::Stop(int channel) {
    calls.push_back({Op::Stop, channel, -1, 0.0f, false});
    // The clip and volume stay in the channel; ClipOn() still gives -1 because it checks playing
    // first.
    if (Valid(channel)) channels_[std::size_t(channel)].playing = false;
}

void NullAudioBackend::SetVolume(int channel, float volume) {
    calls.push_back({Op::SetVolume, channel, -1, volume, false});
    if (Valid(channel)) channels_[std::size_t(channel)].volume = std::clamp(volume, 0.0f, 1.0f);
}

bool NullAudioBackend::IsPlaying(int channel) const {
    return Valid(channel) && channels_[std::size_t(channel)].playing;
}

void NullAudioBackend::Advance(double seconds) {
    for (Channel& c : channels_) {
        // Loops never run out; they last until Stop() or another Play(). A one-second clip played
        // once ends on the second Advance(0.5).
        if (!c.playing || c.loop) continue;
        c.remaining -= seconds;
        if (c.remaining <= 0.0) c.playing = false;
    }
}

std::vector<PlayRecord> NullAudioBackend::Plays() const {
    std::vector<PlayRecord> plays;
    for (const Call& c : calls)
        if (c.op == Op::Play) plays.push_back({c.channel, c.clip, c.volume, c.loop});
    return plays;
}

int NullAudioBackend::PlayCount(ClipId clip) const {
    // Counts requests, so plays on an invalid channel are included.
    return int(std::count_if(calls.begin(), calls.end(),
                             [clip](const Call& c) { return c.op == Op::Play && c.clip == clip; }));
}

ClipId NullAudioBackend::ClipOn(int channel) const {
    return IsPlaying(channel) ? channels_[std::size_t(channel)].clip : -1;
}

float NullAudioBackend::Volume(int channel) const {
    return Valid(channel) ? channels_[std::size_t(channel)].volume : 0.0f;
}

}  // namespace engine::audio
