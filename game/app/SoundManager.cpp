/*
 * Plays music, effects and voices on fixed backend channels, turning list indices into the clip
 * ids the backend gave out. Create starts the synthesis on another thread, and Awake decides
 * whether this copy lives, picks the backend and hooks into the end of the frame. The finished
 * clips are taken over there, or earlier by the first play that needs them. Until Awake has set
 * live_, and again after OnDestroy, the play and stop calls do nothing. Fades move the volume kept
 * in bgmSource_ by one step per frame.
 */
#include "game/app/SoundManager.h"

#include <algorithm>

#include "engine/World.h"
#include "engine/audio/NullAudioBackend.h"
#include "game/app/GameSounds.h"

SoundManager* SoundManager::Instance = nullptr;

SoundManager* SoundManager::FindInstance(engine::World& world) {
    if (Instance) return Instance;
    // A manager found by the search is returned but not stored; Instance is set in Awake.
    if (auto* found = world.FindObjectOfType<SoundManager>(true)) return found;
    world.log().Log("SoundManager Instance Error");
    return nullptr;
}

SoundManager* SoundManager::Create(engine::World& world) {
    // The test of Instance below needs the new copy's Awake not to have run yet, or the copy would
    // find itself there and get no clips.
    engine::World::BuildScope scope(world);
    engine::GameObject* go = world.CreateObject("SoundManager");
    go->SetTag(kTag);
    auto* sm = go->AddComponent<SoundManager>();
    // A second copy gives way as soon as it wakes, so it needs no clips.
    if (!Instance)
        sm->pendingClips_ = std::async(std::launch::async, [] {
            // The task touches no members and hands its lists back through the future. A future
            // from std::async waits for its task when destroyed, so removing the manager early can
            // block until the synthesis ends.
            return SynthesisedClips{SynthesizeEffects(), SynthesizeMusic()};
        });
    return sm;
}

// The World tears down without calling OnDestroy, so the pointer is cleared here as well.
SoundManager::~SoundManager() {
    if (Instance == this) Instance = nullptr;
}

void SoundManager::Awake() {
    // A second copy (the bootstrap scene loaded again) gives way to the first.
    int copies = 0;
    // The count includes this object, hence the test for more than one. Copies already being
    // destroyed do not count, so a replacement can take over at once.
    for (engine::GameObject* go : world().FindGameObjectsWithTag(kTag))
        if (!go->destroyPending()) ++copies;
    if (copies > 1) {
        // Returning here leaves live_ false, which keeps the duplicate's calls away from its unset
        // audio_.
        world().Destroy(&gameObject());
        return;
    }
    world().DontDestroyOnLoad(&gameObject());
    Instance = this;
    live_ = true;

    audio_ = world().audio();
    if (!audio_) {
        Log("SoundManager: no audio backend, running silent");
        silent_ = std::make_unique<engine::audio::NullAudioBackend>(kChannelCount);
        audio_ = silent_.get();
    }
    if (audio_->ChannelCount() < kChannelCount)
        Log("SoundManager: the audio backend has fewer channels than the manager uses");

    // The ids keep the order of the clips, so one index serves both lists.
    auto add = [this](const std::vector<engine::AudioClip>& clips) {
        std::vector<engine::ClipId> ids;
        ids.reserve(clips.size());
        for (const auto& c : clips) ids.push_back(audio_->AddClip(c));
        return ids;
    };
    bgmIds_ = add(BGM);
    seIds_ = add(SE);
    voiceIds_ = add(Voice);

    bgmSource_ = {kBGMChannel, -1, volume.BGM};
    seSources_.clear();
    for (int i = 0; i < kSEChannels; ++i) seSources_.push_back({kFirstSEChannel + i, -1, 1.0f});
    voiceSources_.clear();
    // The voice volume is copied here once, whereas PlaySE reads the effect volume at each start.
    for (int i = 0; i < kVoiceChannels; ++i)
        voiceSources_.push_back({kFirstVoiceChannel + i, -1, volume.Voice});
    isPlayingClip_.assign(SE.size(), false);

    // After all of a frame's work: each effect may start again in the next frame.
    endOfFrameHandler_ = world().endOfFrame().Add([this] {
        std::fill(isPlayingClip_.begin(), isPlayingClip_.end(), false);
        TakeClips(false);
    });
}

void SoundManager::TakeClips(bool wait) {
    // Taking the result makes the future invalid, so the clips are handed over once and later
    // calls return here.
    if (!pendingClips_.valid() || !live_) return;
    if (!wait && pendingClips_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    SynthesisedClips clips = pendingClips_.get();
    SE = std::move(clips.SE);
    BGM = std::move(clips.BGM);
    // The synthesised lists replace whatever was registered in Awake for music and effects; the
    // voices stay.
    seIds_.clear();
    bgmIds_.clear();
    for (const auto& c : SE) seIds_.push_back(audio_->AddClip(c));
    for (const auto& c : BGM) bgmIds_.push_back(audio_->AddClip(c));
    isPlayingClip_.assign(SE.size(), false);
}

void SoundManager::OnDestroy() {
    if (!live_) return;
    // The handler holds this pointer, so it must go before the object does.
    world().endOfFrame().Remove(endOfFrameHandler_);
    // The stop calls return early once live_ is false, so they have to come before it is cleared.
    StopBGM();
    StopSE();
    StopVoice();
    if (Instance == this) Instance = nullptr;
    live_ = false;
}

// ---- music

void SoundManager::PlayBGM(int index) {
    // A request made while music is off is not remembered; the caller has to ask again after
    // switching it on.
    if (!live_ || !MusicOn()) return;
    TakeClips(true);
    if (index < 0 || index >= int(BGM.size())) return;
    // The volume stays too, even where a fade has lowered it.
    if (bgmSource_.clip == index) return;  // keeps playing from where it is
    SetBGMSourceVolume(volume.BGM);
    StopSource(bgmSource_);
    bgmSource_.clip = index;
    audio_->Play(bgmSource_.channel, bgmIds_[std::size_t(index)], bgmSource_.volume, true);
}

void SoundManager::StopBGM() {
    if (!live_) return;
    StopSource(bgmSource_);
}

bool SoundManager::IsBGMPlaying() const {
    return live_ && bgmSource_.clip >= 0 && audio_->IsPlaying(bgmSource_.channel);
}

void SoundManager::SetBGMSourceVolume(float v) {
    // A channel's volume lives in 0..1, as on any mixer.
    bgmSource_.volume = std::clamp(v, 0.0f, 1.0f);
    audio_->SetVolume(bgmSource_.channel, bgmSource_.volume);
}

void SoundManager::StopSource(Source& s) {
    audio_->Stop(s.channel);
    s.clip = -1;
}

void SoundManager::StartMusicSilently(int bgm) {
    TakeClips(true);
    SetBGMSourceVolume(0.0f);
    // Unlike PlayBGM this restarts a track that is already playing, and an index out of range
    // leaves the channel empty.
    StopSource(bgmSource_);
    if (bgm < 0 || bgm >= int(BGM.size())) return;
    bgmSource_.clip = bgm;
    audio_->Play(bgmSource_.channel, bgmIds_[std::size_t(bgm)], 0.0f, true);
}

engine::Routine SoundManager::LowerToSilence(float speed) {
    // The setter clamps at 0, so the last step lands exactly there and ends the loop. A speed of
    // 0.5 takes 0.75 down in 1.5 seconds of game time; the speed must be above zero.
    while (bgmSource_.volume > 0.0f) {
        SetBGMSourceVolume(bgmSource_.volume - speed * world().time().deltaTime);
        co_await engine::NextFrame();
    }
}

engine::Routine SoundManager::RaiseToMusicVolume(float speed) {
    // The last step may end slightly above the target. The target must not exceed 1, because the
    // setter clamps there and the loop would not end.
    while (bgmSource_.volume < volume.BGM) {
        SetBGMSourceVolume(bgmSource_.volume + speed * world().time().deltaTime);
        co_await engine::NextFrame();
    }
}

engine::Routine SoundManager::FadeOutRoutine(float speed) {
    co_await LowerToSilence(speed);
    StopSource(bgmSource_);
}

engine::Routine SoundManager::FadeInRoutine(float speed, int bgm) {
    if (MusicOn()) StartMusicSilently(bgm);
    co_await RaiseToMusicVolume(speed);
}

engine::Routine SoundManager::FadeOutInRoutine(float speed, int nextBGM) {
    co_await LowerToSilence(speed);
    StopSource(bgmSource_);
    // The switch is read after the fade-out, so turning music off meanwhile keeps the next track
    // from starting.
    if (MusicOn()) StartMusicSilently(nextBGM);
    co_await RaiseToMusicVolume(speed);
}

void SoundManager::BGMFadeOut(float speed) {
    if (live_) StartRoutine(FadeOutRoutine(speed));
}

void SoundManager::BGMFadeIn(float speed, int bgm) {
    if (live_) StartRoutine(FadeInRoutine(speed, bgm));
}

void SoundManager::BGMFadeOutIn(float speed, int nextBGM) {
    if (live_) StartRoutine(FadeOutInRoutine(speed, nextBGM));
}

void SoundManager::ChangeBGMVolume(float newVolume) {
    if (live_) SetBGMSourceVolume(newVolume);
}

float SoundManager::ChangeBGMVolumePlus(float volumePlus) {
    // The sum is clamped, so 0.75 plus 0.5 returns 1.
    if (live_) SetBGMSourceVolume(bgmSource_.volume + volumePlus);
    return bgmSource_.volume;
}

// ---- effects and voices

void SoundManager::PlaySE(int index) {
    if (!live_ || isSoundOff || isSEOff) return;
    TakeClips(true);
    if (index < 0 || index >= int(SE.size())) return;
    if (isPlayingClip_[std::size_t(index)]) return;
    // Marked before a channel is sought, so an effect dropped for lack of one is not tried again
    // this frame.
    isPlayingClip_[std::size_t(index)] = true;
    for (Source& s : seSources_) {
        if (audio_->IsPlaying(s.channel)) continue;
        s.clip = index;
        s.volume = volume.SE;
        audio_->Play(s.channel, seIds_[std::size_t(index)], s.volume, false);
        return;
    }
    // All channels busy: this effect is dropped.
}

bool SoundManager::IsPlayingClip(int index) const {
    return index >= 0 && index < int(isPlayingClip_.size()) && isPlayingClip_[std::size_t(index)];
}

void SoundManager::StopSE() {
    if (!live_) return;
    for (Source& s : seSources_) StopSource(s);
}

void SoundManager::PlayVoice(int index) {
    // The effect switch does not silence voices, and no clips are awaited because none are
    // synthesised for them.
    if (!live_ || isSoundOff) return;
    if (index < 0 || index >= int(Voice.size())) return;
    for (Source& s : voiceSources_) {
        if (audio_->IsPlaying(s.channel)) continue;
        s.clip = index;
        audio_->Play(s.channel, voiceIds_[std::size_t(index)], s.volume, false);
        return;
    }
}

void SoundManager::StopVoice() {
    if (!live_) return;
    for (Source& s : voiceSources_) StopSource(s);
}

// ---- switches

void SoundManager::ChangeSoundOnOff(bool isOn) {
    // The flag is the inverse of the argument, so equal values mean a change: isOn true with
    // isSoundOff true switches the sound on.
    if (isSoundOff != isOn) return;  // no change
    isSoundOff = !isOn;
    // This runs in both directions, and switching on does not resume the music by itself.
    StopBGM();
    StopSE();
    StopVoice();
}

void SoundManager::ChangeSEOnOff(bool value) {
    if (isSEOff != value) return;
    isSEOff = !value;
    StopSE();
}

void SoundManager::ChangeBGMOnOff(bool value) {
    if (isBGMOff != value) return;
    isBGMOff = !value;
    // Stopping empties the channel, so the caller's next PlayBGM starts its track afresh.
    StopBGM();
}
