// The sound manager on the recording backend, with the frame clock stepped by hand.
#include "game/app/SoundManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/audio/NullAudioBackend.h"

namespace {

using engine::audio::NullAudioBackend;

// Every stepped frame lasts one sixtieth of a second, and the fade tests write their tolerances in
// this unit: 2.5 * kFrame is about 0.042 s.
constexpr double kFrame = 1.0 / 60.0;

// A clip's length comes from its sample count: 0.2 s gives 8820 * 2 = 17640 zeros. The cast comes
// before the doubling, so the count stays even for any length.
engine::AudioClip Silence(std::string name, double seconds) {
    engine::AudioClip c;
    c.name = std::move(name);
    c.samples.assign(std::size_t(seconds * 44100) * 2, 0);
    return c;
}

// Each test gets a fresh world with one manager in it. Calls go in through sm, frames are run by
// hand, and the result is read back from the backend's history of calls and plays as well as from
// the manager's own sources.
class SoundManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto backend = std::make_unique<NullAudioBackend>(SoundManager::kChannelCount);
        // The raw pointer has to be taken before the move below, which hands the backend over to
        // the world and leaves the local pointer empty.
        audio = backend.get();
        world.SetAudio(std::move(backend));
        world.log().SetSink([this](std::string_view l) { logLines.emplace_back(l); });
        sm = Make();
    }
    // Instance is static and outlives this test's world. Left set, it would make the next test's
    // manager count as a second one, which destroys itself.
    void TearDown() override { SoundManager::Instance = nullptr; }

    SoundManager* Make() {
        // The scope stays open until the return, so the clip lists are already filled when it
        // closes. Keep the filling inside it.
        engine::World::BuildScope scope(world);
        auto* go = world.CreateObject("SoundManager");
        go->SetTag(SoundManager::kTag);
        auto* m = go->AddComponent<SoundManager>();
        for (int i = 0; i < 6; ++i) m->BGM.push_back(Silence("bgm" + std::to_string(i), 4.0));
        for (int i = 0; i < 13; ++i) m->SE.push_back(Silence("se" + std::to_string(i), 0.2));
        m->Voice.push_back(Silence("voice", 1.0));
        return m;
    }

    // Clips are registered music first, then effects, then voices.
    static engine::ClipId BgmClip(int i) { return i; }
    // The offset is the number of music clips in Make: effect 0 is clip 6 and effect 12 is clip
    // 18. Changing the counts there means changing these helpers too.
    static engine::ClipId SeClip(int i) { return 6 + i; }
    // Six music clips and thirteen effects come before it, 6 + 13 = 19.
    static constexpr engine::ClipId kVoiceClip = 19;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.RunFrame(kFrame);
    }
    // Plays on the effect pool's channels.
    int EffectPlays(engine::ClipId clip) const {
        // This counts starts from the backend's history, so an effect that has since ended or been
        // stopped still counts.
        int n = 0;
        for (const auto& p : audio->Plays())
            if (p.clip == clip && p.channel >= SoundManager::kFirstSEChannel &&
                p.channel < SoundManager::kFirstVoiceChannel)
                ++n;
        return n;
    }
    // Returns copies in the order the tracks were started, so index 0 is the first start and
    // back() the latest.
    std::vector<engine::PlayRecord> MusicPlays() const {
        std::vector<engine::PlayRecord> out;
        for (const auto& p : audio->Plays())
            if (p.channel == SoundManager::kBGMChannel) out.push_back(p);
        return out;
    }
    // Counts Stop calls whether or not anything was sounding on the channel; a stop of a silent
    // channel counts too.
    int StopsOn(int channel) const {
        int n = 0;
        for (const auto& c : audio->calls)
            if (c.op == NullAudioBackend::Op::Stop && c.channel == channel) ++n;
        return n;
    }
    // Steps frames until `done` holds; returns the game time it took, or -1 past `limit`.
    double SecondsUntil(const std::function<bool()>& done, double limit) {
        const double start = world.time().time;
        while (!done()) {
            if (world.time().time - start > limit) return -1.0;
            world.RunFrame(kFrame);
        }
        return world.time().time - start;
    }

    engine::World world;
    // Neither pointer owns anything: the world owns the backend and the manager's object.
    NullAudioBackend* audio = nullptr;
    SoundManager* sm = nullptr;
    std::vector<std::string> logLines;
};

// ---- effects

TEST_F(SoundManagerTest, TenCallsInOneFramePlayTheEffectOnce) {
    for (int i = 0; i < 10; ++i) sm->PlaySE(0);
    EXPECT_EQ(EffectPlays(SeClip(0)), 1);
    EXPECT_TRUE(sm->IsPlayingClip(0));
    Frames(1);
    EXPECT_FALSE(sm->IsPlayingClip(0));  // cleared after the frame's work
}

TEST_F(SoundManagerTest, OneCallInEachOfTenFramesPlaysTenTimesOnFreeChannels) {
    // Ten frames take 10 / 60 = 0.167 s, less than a clip's 0.2 s, so no channel can come free and
    // be used again during the loop.
    for (int i = 0; i < 10; ++i) {
        sm->PlaySE(SEID::ButtonOn);
        Frames(1);
    }
    // Nothing else has been played, so record i belongs to the call made in frame i.
    const auto plays = audio->Plays();
    ASSERT_EQ(EffectPlays(SeClip(0)), 10);
    // Each went to the first free channel: the earlier 0.2 s clips are all still sounding.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(plays[std::size_t(i)].channel, SoundManager::kFirstSEChannel + i);
        EXPECT_FLOAT_EQ(plays[std::size_t(i)].volume, 0.75f);
        EXPECT_FALSE(plays[std::size_t(i)].loop);
    }
}

TEST_F(SoundManagerTest, DifferentEffectsInOneFrameAllPlay) {
    sm->PlaySE(SEID::ButtonRaceSuc);
    sm->PlaySE(SEID::ButtonRaceMiss);
    // The repeat is dropped although another effect was played in between: the once-per-frame rule
    // is kept per clip, not just against the last one.
    sm->PlaySE(SEID::ButtonRaceSuc);
    EXPECT_EQ(EffectPlays(SeClip(2)), 1);
    EXPECT_EQ(EffectPlays(SeClip(3)), 1);
}

TEST_F(SoundManagerTest, AtMostTwentyEffectsOverlap) {
    for (int i = 0; i < 13; ++i) sm->PlaySE(i);
    // A new frame is needed here. Without it effects 0 to 7 would be refused as repeats within the
    // frame, and the full pool would not be what stops the last one.
    Frames(1);
    for (int i = 0; i < 8; ++i) sm->PlaySE(i);  // 21 in all; the last finds no channel
    EXPECT_EQ(audio->Plays().size(), 20u);
    // The first round took 13 channels, so 7 are left for effects 0 to 6. Effect 7 keeps the
    // single play of the first round.
    EXPECT_EQ(EffectPlays(SeClip(7)), 1);
    Frames(1);
    audio->Advance(0.3);  // every effect has ended
    sm->PlaySE(7);
    EXPECT_EQ(EffectPlays(SeClip(7)), 2);
    // With the whole pool free again the search starts from the first effect channel.
    EXPECT_EQ(audio->Plays().back().channel, SoundManager::kFirstSEChannel);
}

TEST_F(SoundManagerTest, EffectsObeyTheSwitchesAndTheListBounds) {
    struct Case {
        const char* what;
        bool soundOff, seOff;
        int index;
    } cases[] = {{"sound off", true, false, 0},
                 {"effects off", false, true, 0},
                 {"negative index", false, false, -1},
                 {"past the list", false, false, 13}};
    // Each row sets both switches, so nothing carries over from the row before. Index 13 is the
    // first one past the thirteen effects. A refused call must also leave no mark in
    // IsPlayingClip, which is why no frame is run between the rows.
    for (const Case& c : cases) {
        sm->isSoundOff = c.soundOff;
        sm->isSEOff = c.seOff;
        sm->PlaySE(c.index);
        EXPECT_TRUE(audio->Plays().empty()) << c.what;
        EXPECT_FALSE(sm->IsPlayingClip(c.index)) << c.what;
    }
}

TEST_F(SoundManagerTest, StopSEStopsAndEmptiesEveryEffectChannel) {
    sm->PlaySE(0);
    sm->PlaySE(1);
    sm->StopSE();
    for (const auto& s : sm->SEsources()) {
        // A clip of -1 marks a source as empty. The stop count is one on each channel, the ones
        // that never played included, which also shows that starting an effect sends no Stop of
        // its own.
        EXPECT_EQ(s.clip, -1);
        EXPECT_FALSE(audio->IsPlaying(s.channel));
        EXPECT_EQ(StopsOn(s.channel), 1);
    }
}

// ---- music

TEST_F(SoundManagerTest, PlayBGMOfThePlayingTrackDoesNotRestartIt) {
    sm->PlayBGM(2);
    // Half a second goes by, so the second call comes while the 4 s track is well under way.
    Frames(30);
    sm->PlayBGM(2);
    ASSERT_EQ(MusicPlays().size(), 1u);
    EXPECT_EQ(MusicPlays()[0].clip, BgmClip(2));
    EXPECT_TRUE(MusicPlays()[0].loop);
    EXPECT_EQ(StopsOn(SoundManager::kBGMChannel), 1);  // only the one before the first start
}

TEST_F(SoundManagerTest, PlayBGMOfAnotherTrackSwitchesAtOnceAtFullMusicVolume) {
    sm->PlayBGM(2);
    // This lowers the playing channel alone. The next track must start from the music volume on
    // record, 0.75, and not inherit the 0.2.
    sm->ChangeBGMVolume(0.2f);
    Frames(10);
    sm->PlayBGM(1);
    ASSERT_EQ(MusicPlays().size(), 2u);
    EXPECT_EQ(MusicPlays()[1].clip, BgmClip(1));
    EXPECT_FLOAT_EQ(MusicPlays()[1].volume, 0.75f);
    EXPECT_FLOAT_EQ(sm->BGMsource().volume, 0.75f);
    // The source holds an index into the BGM list and ClipOn a backend clip id. The two agree for
    // music because it is registered first; for effects they differ by 6.
    EXPECT_EQ(sm->BGMsource().clip, 1);
    EXPECT_EQ(audio->ClipOn(SoundManager::kBGMChannel), BgmClip(1));
}

TEST_F(SoundManagerTest, PlayBGMIgnoresBadIndicesAndSwitchedOffMusic) {
    sm->PlayBGM(-1);
    // Valid tracks are 0 to 5, so 6 is the first index past the list.
    sm->PlayBGM(6);
    sm->isBGMOff = true;
    sm->PlayBGM(1);
    // The music switch is put back before the sound switch is set, so each refusal of the valid
    // track 1 has a single cause.
    sm->isBGMOff = false;
    sm->isSoundOff = true;
    sm->PlayBGM(1);
    EXPECT_TRUE(MusicPlays().empty());
}

TEST_F(SoundManagerTest, StopBGMEmptiesTheChannelSoTheSameTrackCanStartAgain) {
    sm->PlayBGM(3);
    sm->StopBGM();
    EXPECT_FALSE(sm->IsBGMPlaying());
    // The emptied source matters for the next call: PlayBGM leaves the track that is playing
    // alone, and a 3 left here could pass for it.
    EXPECT_EQ(sm->BGMsource().clip, -1);
    sm->PlayBGM(3);
    EXPECT_EQ(MusicPlays().size(), 2u);
    EXPECT_TRUE(sm->IsBGMPlaying());
}

TEST_F(SoundManagerTest, FadeInWithMusicSwitchedOffStartsNothing) {
    sm->ChangeBGMOnOff(false);
    sm->PlayBGMFadeIn(0.3f, 2);
    // 200 frames are 3.3 s, longer than the 2.5 s this fade would take, so a delayed start would
    // show as well.
    Frames(200);
    EXPECT_TRUE(MusicPlays().empty());
    EXPECT_FALSE(sm->IsBGMPlaying());
}

TEST_F(SoundManagerTest, FadeOutAtPointTwoFromDefaultVolumeEndsAfterAboutThreeSeventyFive) {
    sm->PlayBGM(2);
    Frames(5);
    sm->StopBGMFadeOut(0.2f);
    float last = sm->BGMsource().volume;
    bool falling = true;
    const double took = SecondsUntil(
        [&] {
            falling = falling && sm->BGMsource().volume <= last;
            last = sm->BGMsource().volume;
            return sm->BGMsource().clip == -1;
        },
        10.0);
    // The speed is volume per second: 0.75 / 0.2 = 3.75 s.
    EXPECT_NEAR(took, 3.75, 2.5 * kFrame);
    EXPECT_TRUE(falling);
    EXPECT_FALSE(audio->IsPlaying(SoundManager::kBGMChannel));
    EXPECT_FLOAT_EQ(sm->volume.BGM, 0.75f);  // the record is untouched
}

TEST_F(SoundManagerTest, FadeInAtPointThreeReachesMusicVolumeAfterAboutTwoAndAHalf) {
    sm->BGMFadeIn(0.3f, 1);
    // No frame has run yet, so the track must start within the call itself, at volume 0.
    ASSERT_EQ(MusicPlays().size(), 1u);
    EXPECT_EQ(MusicPlays()[0].clip, BgmClip(1));
    EXPECT_FLOAT_EQ(MusicPlays()[0].volume, 0.0f);
    const double took = SecondsUntil([&] { return sm->BGMsource().volume >= 0.75f; }, 10.0);
    EXPECT_NEAR(took, 2.5, 2.5 * kFrame);
    // Then it holds there.
    const float reached = sm->BGMsource().volume;
    Frames(60);
    EXPECT_FLOAT_EQ(sm->BGMsource().volume, reached);
    // The last step may pass the target by up to one frame's worth, 0.3 / 60 = 0.005; the small
    // extra allows for float rounding.
    EXPECT_NEAR(reached, 0.75f, 0.3f * kFrame + 1e-4f);
}

TEST_F(SoundManagerTest, FadesRunOnGameTime) {
    sm->PlayBGM(0);
    sm->BGMFadeOut(0.5f);
    const float before = sm->BGMsource().volume;
    world.SetTimeScale(0.0f);
    // At normal speed these 2 s would be enough to finish the 1.5 s fade, so an unchanged volume
    // means that the fade stood still.
    Frames(120);
    EXPECT_FLOAT_EQ(sm->BGMsource().volume, before);
    world.SetTimeScale(2.0f);
    // 0.75 at 0.5 per game second: 1.5 game seconds, 0.75 real ones.
    const double took = SecondsUntil([&] { return sm->BGMsource().clip == -1; }, 10.0);
    // At double speed one frame is 2 * kFrame of game time, so 5 * kFrame is the same 2.5 frames
    // of tolerance as in the other fades.
    EXPECT_NEAR(took, 1.5, 5 * kFrame);
}

TEST_F(SoundManagerTest, FadeOutInSwapsTracksThroughSilence) {
    sm->PlayBGM(2);
    sm->PlayBGMFadeOutIn(0.5f, 1);
    // The source changes to track 1 at the bottom of the fade, so this times the way down alone:
    // 0.75 / 0.5 = 1.5 s. The way up takes as long again.
    const double down = SecondsUntil([&] { return sm->BGMsource().clip == 1; }, 10.0);
    EXPECT_NEAR(down, 1.5, 2.5 * kFrame);
    ASSERT_EQ(MusicPlays().size(), 2u);
    EXPECT_EQ(MusicPlays()[1].clip, BgmClip(1));
    EXPECT_FLOAT_EQ(MusicPlays()[1].volume, 0.0f);
    const double up = SecondsUntil([&] { return sm->BGMsource().volume >= 0.75f; }, 10.0);
    EXPECT_NEAR(up, 1.5, 2.5 * kFrame);
}

TEST_F(SoundManagerTest, FadeOutInWithMusicSwitchedOffOnlyFadesOut) {
    sm->PlayBGM(2);
    sm->BGMFadeOutIn(0.5f, 1);
    Frames(10);
    // The fade is still running here, 10 frames into 1.5 s. The switch therefore has to be looked
    // at when the new track is due, not just when the fade is asked for.
    sm->isBGMOff = true;  // as a settings change would, without stopping
    Frames(200);
    EXPECT_EQ(MusicPlays().size(), 1u);
    EXPECT_EQ(sm->BGMsource().clip, -1);
}

TEST_F(SoundManagerTest, VolumeChangesActOnTheChannelNotTheRecord) {
    sm->PlayBGM(2);
    sm->ChangeBGMVolume(0.4f);
    EXPECT_FLOAT_EQ(sm->BGMsource().volume, 0.4f);
    EXPECT_FLOAT_EQ(audio->Volume(SoundManager::kBGMChannel), 0.4f);
    // The return value is the new channel volume, kept within 0 to 1: 0.4 + 0.25 = 0.65, then 1.65
    // is cut to 1 and 1 - 3 is raised to 0.
    EXPECT_FLOAT_EQ(sm->ChangeBGMVolumePlus(0.25f), 0.65f);
    EXPECT_FLOAT_EQ(sm->ChangeBGMVolumePlus(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(sm->ChangeBGMVolumePlus(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(sm->volume.BGM, 0.75f);
    sm->PlayBGM(4);
    EXPECT_FLOAT_EQ(MusicPlays().back().volume, 0.75f);
}

TEST_F(SoundManagerTest, InitRestoresTheDefaultVolumes) {
    // All four values differ from the defaults, so a field that Init left out would show.
    sm->volume = {0.1f, 0.2f, 0.3f, true};
    sm->Init();
    EXPECT_FLOAT_EQ(sm->volume.BGM, 0.75f);
    EXPECT_FLOAT_EQ(sm->volume.SE, 0.75f);
    EXPECT_FLOAT_EQ(sm->volume.Voice, 0.5f);
    EXPECT_FALSE(sm->volume.Mute);
}

// ---- switches

TEST_F(SoundManagerTest, MusicSwitchStopsMusicAndSwitchingOnLeavesItToTheCaller) {
    sm->PlayBGM(2);
    sm->ChangeBGMOnOff(true);  // already on: nothing happens
    // The one stop is from PlayBGM's own start, as in the restart test above.
    EXPECT_EQ(StopsOn(SoundManager::kBGMChannel), 1);
    // The argument means on, while the stored flag means off, so false here sets isBGMOff.
    sm->ChangeBGMOnOff(false);
    EXPECT_TRUE(sm->isBGMOff);
    EXPECT_FALSE(sm->IsBGMPlaying());
    sm->ChangeBGMOnOff(true);
    EXPECT_FALSE(sm->isBGMOff);
    EXPECT_FALSE(sm->IsBGMPlaying());
    sm->PlayBGM(2);  // the settings screen starts the menu music again
    EXPECT_TRUE(sm->IsBGMPlaying());
    EXPECT_EQ(MusicPlays().size(), 2u);
}

TEST_F(SoundManagerTest, EffectSwitchStopsEffectsOnlyWhenItChanges) {
    sm->PlaySE(0);
    sm->ChangeSEOnOff(true);
    EXPECT_TRUE(audio->IsPlaying(SoundManager::kFirstSEChannel));
    sm->ChangeSEOnOff(false);
    EXPECT_TRUE(sm->isSEOff);
    EXPECT_FALSE(audio->IsPlaying(SoundManager::kFirstSEChannel));
    // The new frame clears effect 0's once-per-frame mark, so the next call can be refused for the
    // switch alone.
    Frames(1);
    sm->PlaySE(0);
    EXPECT_EQ(EffectPlays(SeClip(0)), 1);
    sm->ChangeSEOnOff(true);
    // No frame is needed before this call, because the refused one left no mark.
    sm->PlaySE(0);
    EXPECT_EQ(EffectPlays(SeClip(0)), 2);
}

TEST_F(SoundManagerTest, SoundSwitchStopsEverything) {
    sm->PlayBGM(1);
    sm->PlaySE(0);
    sm->PlayVoice(0);
    sm->ChangeSoundOnOff(false);
    EXPECT_TRUE(sm->isSoundOff);
    for (int ch = 0; ch < SoundManager::kChannelCount; ++ch)
        EXPECT_FALSE(audio->IsPlaying(ch)) << ch;
    Frames(1);
    sm->PlaySE(1);
    sm->PlayVoice(0);
    sm->PlayBGM(2);
    // The three plays are the ones from before the switch: one track, one effect and one voice.
    EXPECT_EQ(audio->Plays().size(), 3u);
    sm->ChangeSoundOnOff(true);
    EXPECT_FALSE(sm->IsBGMPlaying());
}

// ---- voices

TEST_F(SoundManagerTest, VoicesUseTheirOwnPoolOfSixteen) {
    // The seventeenth call finds all sixteen channels busy and is dropped; no sounding voice is
    // cut off for it.
    for (int i = 0; i < 17; ++i) sm->PlayVoice(0);  // no once-per-frame rule for voices
    std::vector<engine::PlayRecord> voices;
    for (const auto& p : audio->Plays())
        if (p.clip == kVoiceClip) voices.push_back(p);
    ASSERT_EQ(voices.size(), 16u);
    EXPECT_EQ(voices.front().channel, SoundManager::kFirstVoiceChannel);
    EXPECT_EQ(voices.back().channel, SoundManager::kChannelCount - 1);
    EXPECT_FLOAT_EQ(voices.front().volume, 0.5f);
    sm->PlayVoice(1);  // outside the list
    EXPECT_EQ(audio->Plays().size(), 16u);
    sm->StopVoice();
    for (const auto& s : sm->VoiceSources()) EXPECT_FALSE(audio->IsPlaying(s.channel));
}

// ---- life cycle

TEST_F(SoundManagerTest, IsTheInstanceAndSurvivesSceneLoads) {
    EXPECT_EQ(SoundManager::Instance, sm);
    EXPECT_EQ(SoundManager::FindInstance(world), sm);
    ASSERT_NE(sm->gameObject().scene(), nullptr);
    // Survival is judged by the scene that holds the object; no scene is loaded here.
    EXPECT_EQ(sm->gameObject().scene()->name(), "DontDestroyOnLoad");
}

TEST_F(SoundManagerTest, ASecondManagerDestroysItselfAndTheFirstKeepsPlaying) {
    sm->PlayBGM(2);
    SoundManager* second = Make();
    // This is read before the next frame, which carries out the destruction; second must not be
    // used after it.
    EXPECT_TRUE(second->gameObject().destroyPending());
    Frames(1);
    EXPECT_EQ(SoundManager::Instance, sm);
    EXPECT_TRUE(sm->IsBGMPlaying());
    EXPECT_EQ(audio->ClipCount(), 6 + 13 + 1);  // the copy registered nothing
}

TEST_F(SoundManagerTest, FindInstanceSaysSoWhenThereIsNoManager) {
    // The object goes during the next frame, and sm dangles from then on. Instance must be null
    // without help from TearDown.
    world.Destroy(&sm->gameObject());
    Frames(1);
    EXPECT_EQ(SoundManager::Instance, nullptr);
    EXPECT_EQ(SoundManager::FindInstance(world), nullptr);
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "SoundManager Instance Error");
}

TEST(SoundManagerCreate, BuildsTheManagerWithTheSynthesisedClips) {
    engine::World world;
    auto backend = std::make_unique<NullAudioBackend>(SoundManager::kChannelCount);
    NullAudioBackend* audio = backend.get();
    world.SetAudio(std::move(backend));
    SoundManager* sm = SoundManager::Create(world);
    ASSERT_NE(sm, nullptr);
    EXPECT_EQ(sm->gameObject().tag(), "SoundManager");
    // The clip lists and the backend's count may be read after this wait, not before.
    sm->WaitForClips();  // synthesised off the main thread
    EXPECT_EQ(sm->SE.size(), 13u);
    EXPECT_EQ(sm->BGM.size(), 6u);
    // 13 effects and 6 tracks; Create adds no voice clips.
    EXPECT_EQ(audio->ClipCount(), 19);
    sm->PlayBGM(2);
    EXPECT_TRUE(sm->IsBGMPlaying());
    // These tests have no fixture, so they clear the static themselves.
    SoundManager::Instance = nullptr;
}

TEST(SoundManagerCreate, ASecondBootstrapLoadKeepsTheFirstManager) {
    engine::World world;
    world.SetAudio(std::make_unique<NullAudioBackend>(SoundManager::kChannelCount));
    SoundManager* first = SoundManager::Create(world);
    // There is no WaitForClips here: a track must be playable straight after Create.
    first->PlayBGM(2);
    SoundManager* second = SoundManager::Create(world);
    EXPECT_TRUE(second->gameObject().destroyPending());
    EXPECT_TRUE(second->SE.empty());  // not synthesised again for a copy that goes
    world.RunFrame(kFrame);
    EXPECT_EQ(SoundManager::Instance, first);
    EXPECT_TRUE(first->IsBGMPlaying());
    SoundManager::Instance = nullptr;
}

TEST(SoundManagerCreate, RunsSilentlyWithoutABackend) {
    engine::World world;
    std::vector<std::string> lines;
    // The sink is set before Create, so that the notice about the absent backend is caught as the
    // first line.
    world.log().SetSink([&](std::string_view l) { lines.emplace_back(l); });
    SoundManager* sm = SoundManager::Create(world);
    sm->PlayBGM(2);
    sm->PlaySE(0);
    // Without a backend the manager must still report its music as playing, so callers see the
    // same state as with sound.
    EXPECT_TRUE(sm->IsBGMPlaying());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("running silent"), std::string::npos);
    SoundManager::Instance = nullptr;
}

}  // namespace
