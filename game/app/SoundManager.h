#pragma once
// The app-wide sound player of the bootstrap scene: one looping music channel, 20 effect channels
// and 16 voice channels on the World's audio backend, the on/off switches, the volume record, and
// music fades that run as routines on game time. An effect starts at most once per frame.
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Behaviour.h"
#include "engine/Routine.h"

namespace engine {
class World;
}

// Sound effect numbers: indices into SoundManager::SE.
enum class SEID : int {
    ButtonOn = 0,
    ButtonBack = 1,
    ButtonRaceSuc = 2,
    ButtonRaceMiss = 3,
    LevelUp = 4,
    Purchase = 5,
    RaceStart = 6,
    Running = 7,
    RaceReady = 8,
    Win = 9,
    TrainingStart = 10,
    Shutter = 11,
    GuestSound = 12,
};

struct SoundVolume {
    float BGM = 0.75f;
    float SE = 0.75f;
    float Voice = 0.5f;
    bool Mute = false;
    void Init() { *this = SoundVolume{}; }
};

class SoundManager : public engine::Behaviour {
  public:
    static constexpr int kSEChannels = 20;
    static constexpr int kVoiceChannels = 16;
    // Backend channel layout: music first, then the effect pool, then the voice pool.
    static constexpr int kBGMChannel = 0;
    static constexpr int kFirstSEChannel = 1;
    static constexpr int kFirstVoiceChannel = kFirstSEChannel + kSEChannels;
    static constexpr int kChannelCount = kFirstVoiceChannel + kVoiceChannels;  // 37
    static constexpr const char* kTag = "SoundManager";

    // Set when the manager is created, cleared when it is destroyed.
    static SoundManager* Instance;
    // Instance, or a search of the loaded objects when it is not set yet; logs
    // "SoundManager Instance Error" when there is no manager at all.
    static SoundManager* FindInstance(engine::World& world);
    // Builds the bootstrap scene's manager object (tagged, with the synthesised clips). When a
    // manager already exists the new copy destroys itself as it wakes, as any second copy does.
    static SoundManager* Create(engine::World& world);

    ~SoundManager() override;

    // What one channel holds, as the game sees it: the list entry in it (-1 = empty) and its
    // current volume, which the fades read and change.
    struct Source {
        int channel = 0;
        int clip = -1;
        float volume = 1.0f;
    };

    // ---- switches and volumes
    bool isSoundOff = false;
    bool isSEOff = false;
    bool isBGMOff = false;
    SoundVolume volume;

    // ---- clip lists, set by the scene before the manager wakes; SE by SEID, BGM by music index
    std::vector<engine::AudioClip> BGM;
    std::vector<engine::AudioClip> SE;
    std::vector<engine::AudioClip> Voice;

    void Init() { volume.Init(); }
    // Create synthesises the clips on a thread of their own, so the first frame need not wait
    // for them; the frame loop takes them once they are done, and the first play that needs
    // them before then waits for the rest. This waits now.
    void WaitForClips() { TakeClips(true); }

    void PlayBGM(int index);
    void StopBGM();
    void StopBGMFadeOut(float speed) { BGMFadeOut(speed); }
    void BGMFadeOut(float speed);
    void PlayBGMFadeOutIn(float speed, int nextBGM) { BGMFadeOutIn(speed, nextBGM); }
    void BGMFadeOutIn(float speed, int nextBGM);
    void PlayBGMFadeIn(float speed, int bgm) { BGMFadeIn(speed, bgm); }
    void BGMFadeIn(float speed, int bgm);

    void PlaySE(int index);
    void PlaySE(SEID id) { PlaySE(static_cast<int>(id)); }
    void StopSE();
    void PlayVoice(int index);
    void StopVoice();

    void ChangeBGMVolume(float newVolume);
    float ChangeBGMVolumePlus(float volumePlus);
    void ChangeSoundOnOff(bool isOn);
    void ChangeSEOnOff(bool value);
    void ChangeBGMOnOff(bool value);

    // ---- read access to the channels
    const Source& BGMsource() const { return bgmSource_; }
    const std::vector<Source>& SEsources() const { return seSources_; }
    const std::vector<Source>& VoiceSources() const { return voiceSources_; }
    bool IsBGMPlaying() const;
    // Effects already started in the current frame.
    bool IsPlayingClip(int index) const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    engine::Routine FadeOutRoutine(float speed);
    engine::Routine FadeInRoutine(float speed, int bgm);
    engine::Routine FadeOutInRoutine(float speed, int nextBGM);
    // The fade steps, shared by the three routines.
    engine::Routine LowerToSilence(float speed);
    engine::Routine RaiseToMusicVolume(float speed);
    void StartMusicSilently(int bgm);
    void SetBGMSourceVolume(float v);
    void StopSource(Source& s);
    bool MusicOn() const { return !isSoundOff && !isBGMOff; }

    struct SynthesisedClips {
        std::vector<engine::AudioClip> SE, BGM;
    };
    std::future<SynthesisedClips> pendingClips_;
    void TakeClips(bool wait);
    engine::AudioBackend* audio_ = nullptr;
    std::unique_ptr<engine::AudioBackend> silent_;  // when the World has no backend
    std::vector<engine::ClipId> bgmIds_, seIds_, voiceIds_;
    Source bgmSource_;
    std::vector<Source> seSources_, voiceSources_;
    std::vector<bool> isPlayingClip_;
    int endOfFrameHandler_ = 0;
    bool live_ = false;  // false for a duplicate that is destroying itself
};
