/*
 * Chooses between real and silent playback and always hands back a usable backend. A null result
 * from SdlMixerBackend::Open falls through to NullAudioBackend, so callers need no null check.
 */
#include "engine/audio/AudioFactory.h"

#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/SdlMixerBackend.h"

namespace engine::audio {

std::unique_ptr<AudioBackend> MakeAudioBackend(bool wantDevice,
                                               std::function<void(const std::string&)> log,
                                               int channels) {
    if (!wantDevice) return std::make_unique<NullAudioBackend>(channels);
    if (auto mixer = SdlMixerBackend::Open(channels, log)) {
        // A mixer on a silent driver is still returned, since its clips run and end in real time,
        // whereas the null backend's clips wait for Advance().
        if (!mixer->HasDevice() && log)
            log("no audio device: running silent (SDL " + mixer->DriverName() + " driver)");
        return mixer;
    }
    if (log) log("no audio device: running silent");
    return std::make_unique<NullAudioBackend>(channels);
}

}  // namespace engine::audio
