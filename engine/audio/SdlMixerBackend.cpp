/*
 * Plays clips through the process-wide SDL_mixer. Open() claims a global flag, starts the audio
 * subsystem and mixer, and only then constructs the object, so the destructor can assume that all
 * of it needs undoing. AddClip() turns a clip into a mixer chunk whose index is the id that Play()
 * takes. Channel numbers are checked here before they reach SDL_mixer, where -1 means all
 * channels.
 */
#include "engine/audio/SdlMixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/audio/Wav.h"

namespace engine::audio {

namespace {

// True from a successful claim in Open() until that attempt fails or the backend is destroyed.
std::atomic<bool> g_open{false};

bool TryOpenMixer(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) return true;
    error = Mix_GetError();
    // Balances the init above, as SDL counts them; the retry on another driver needs the subsystem
    // to start afresh.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

int MixVolume(float volume) {
    // Maps 0..1 onto the mixer's integer range: with MIX_MAX_VOLUME at 128, 0.5 becomes 64.
    return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::Open(int channels, const Log& log) {
    auto say = [&log](const std::string& line) {
        if (log) log(line);
    };
    // The channel count is tested first, so a refused count never sets the flag. When the flag was
    // already set it stays set, because it belongs to the open backend.
    if (channels <= 0 || g_open.exchange(true)) {
        say("audio: mixer already open or no channels requested");
        return nullptr;
    }
    std::string error;
    bool opened = TryOpenMixer(error);
    if (!opened) {
        // Typical of a machine without /dev/snd: SDL picks ALSA, which then fails to open.
        say("audio: cannot open the sound device (" + error + "), trying the dummy driver");
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        opened = TryOpenMixer(error);
        // Only this attempt is forced; a later backend tries the real device again.
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (!opened) {
        say("audio: dummy driver failed too (" + error + ")");
        g_open = false;
        return nullptr;
    }
    Mix_AllocateChannels(channels);
    const char* driver = SDL_GetCurrentAudioDriver();
    return std::unique_ptr<SdlMixerBackend>(
        new SdlMixerBackend(channels, driver ? driver : "unknown"));
}

SdlMixerBackend::~SdlMixerBackend() {
    // Playback stops before the chunks are freed, because the mixer reads their samples while a
    // channel plays. The flag is cleared last, so another Open() can't succeed while this mixer is
    // still closing.
    Mix_HaltChannel(-1);
    for (Mix_Chunk* chunk : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
}

ClipId SdlMixerBackend::AddClip(const AudioClip& clip) {
    const std::vector<std::uint8_t> wav = EncodeWav(clip);
    // The chunk owns converted samples, so the WAV bytes can go once it is loaded.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    // A failed load adds nothing, so ids stay equal to indices, and Play() ignores the -1.
    if (!chunk) return -1;
    chunks_.push_back(chunk);
    return ClipId(chunks_.size() - 1);
}

void SdlMixerBackend::Play(int channel, ClipId clip, float volume, bool loop) {
    if (!Valid(channel) || clip < 0 || clip >= ClipId(chunks_.size())) return;
    // Set before starting, so the clip doesn't begin at the channel's previous volume. The last
    // argument below counts extra repeats: -1 repeats forever, 0 plays once.
    Mix_Volume(channel, MixVolume(volume));
    Mix_PlayChannel(channel, chunks_[std::size_t(clip)], loop ? -1 : 0);
}

void SdlMixerBackend::Stop(int channel) {
    // Without the check, -1 would halt every channel.
    if (Valid(channel)) Mix_HaltChannel(channel);
}

void SdlMixerBackend::SetVolume(int channel, float volume) {
    if (Valid(channel)) Mix_Volume(channel, MixVolume(volume));
}

bool SdlMixerBackend::IsPlaying(int channel) const {
    return Valid(channel) && Mix_Playing(channel) != 0;
}

bool SdlMixerBackend::HasDevice() const {
    return driver_ != "dummy" && driver_ != "disk";
}

}  // namespace engine::audio
