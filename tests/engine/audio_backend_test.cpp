// The recording null backend, the SDL_mixer backend on SDL's dummy driver, and the factory that
// chooses between them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioFactory.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/SdlMixerBackend.h"
#include "engine/audio/Synth.h"
#include "game/app/GameSounds.h"

namespace engine::audio {
namespace {

// Makes a clip that lasts the given seconds in all: a tone sounds for its gate plus its release,
// so the release is taken off the gate. The playing-time tests below count on that length, and
// seconds has to exceed the release.
AudioClip Beep(double seconds) {
    Mix m = Mix::OneShot();
    Tone t;
    t.freq = 880.0f;
    t.gate = float(seconds) - t.env.release;
    m.Add(t, 0.0);
    return m.ToClip("beep", 0.5f);
}

// --- Null backend --------------------------------------------------------------------------

TEST(NullAudioBackend, RecordsEveryCallInOrder) {
    NullAudioBackend audio(4);
    const ClipId clip = audio.AddClip(Beep(0.2));
    audio.Play(1, clip, 0.75f, true);
    audio.SetVolume(1, 0.5f);
    audio.Stop(1);
    // Three, not four: AddClip is left out of the record, which holds only Play, SetVolume and
    // Stop.
    ASSERT_EQ(audio.calls.size(), 3u);
    EXPECT_EQ(audio.calls[0].op, NullAudioBackend::Op::Play);
    EXPECT_EQ(audio.calls[0].channel, 1);
    EXPECT_EQ(audio.calls[0].clip, clip);
    EXPECT_FLOAT_EQ(audio.calls[0].volume, 0.75f);
    EXPECT_TRUE(audio.calls[0].loop);
    EXPECT_EQ(audio.calls[1].op, NullAudioBackend::Op::SetVolume);
    EXPECT_FLOAT_EQ(audio.calls[1].volume, 0.5f);
    EXPECT_EQ(audio.calls[2].op, NullAudioBackend::Op::Stop);
    ASSERT_EQ(audio.Plays().size(), 1u);
    EXPECT_EQ(audio.Plays()[0].channel, 1);
    EXPECT_EQ(audio.PlayCount(clip), 1);
    EXPECT_FALSE(audio.HasDevice());
    EXPECT_EQ(audio.ChannelCount(), 4);
}

TEST(NullAudioBackend, OneShotPlaysUntilItsLengthHasElapsedOrItIsStopped) {
    NullAudioBackend audio(2);
    const ClipId clip = audio.AddClip(Beep(0.5));
    audio.Play(0, clip, 1.0f, false);
    EXPECT_TRUE(audio.IsPlaying(0));
    EXPECT_EQ(audio.ClipOn(0), clip);
    // The null backend's clock moves only through Advance, so the test needs no sleeping. After
    // 0.3 s the 0.5 s clip still has 0.2 s to go; the next 0.25 s brings it to 0.55 s, past its
    // end.
    audio.Advance(0.3);
    EXPECT_TRUE(audio.IsPlaying(0));
    audio.Advance(0.25);
    EXPECT_FALSE(audio.IsPlaying(0));
    EXPECT_EQ(audio.ClipOn(0), -1);

    audio.Play(1, clip, 1.0f, false);
    audio.Stop(1);
    EXPECT_FALSE(audio.IsPlaying(1));
}

TEST(NullAudioBackend, LoopPlaysUntilStoppedAndReplayRestartsTheClock) {
    NullAudioBackend audio(1);
    const ClipId clip = audio.AddClip(Beep(0.5));
    audio.Play(0, clip, 1.0f, true);
    // Sixty seconds are 120 passes of the half-second clip, so a loop that ended after some passes
    // would show here.
    audio.Advance(60.0);
    EXPECT_TRUE(audio.IsPlaying(0));
    audio.Stop(0);
    EXPECT_FALSE(audio.IsPlaying(0));

    audio.Play(0, clip, 1.0f, false);
    audio.Advance(0.4);
    audio.Play(0, clip, 1.0f, false);  // starts over
    // 0.8 s have gone by since the first Play, more than the clip's 0.5 s, but only 0.4 s since
    // the second. The channel is still busy only if the replay reset its clock.
    audio.Advance(0.4);
    EXPECT_TRUE(audio.IsPlaying(0));
}

TEST(NullAudioBackend, VolumeIsKeptPerChannel) {
    NullAudioBackend audio(2);
    const ClipId clip = audio.AddClip(Beep(0.5));
    audio.Play(0, clip, 0.25f, false);
    // Channel 1 has not played anything: a volume may be set ahead of the first Play and is kept.
    audio.SetVolume(1, 0.6f);
    EXPECT_FLOAT_EQ(audio.Volume(0), 0.25f);
    EXPECT_FLOAT_EQ(audio.Volume(1), 0.6f);
    // Volumes above full are held at 1, so 2.0 reads back as 1.0.
    audio.SetVolume(0, 2.0f);
    EXPECT_FLOAT_EQ(audio.Volume(0), 1.0f);
}

TEST(NullAudioBackend, IgnoresBadChannelsAndClipsButStillRecordsThem) {
    NullAudioBackend audio(2);
    const ClipId clip = audio.AddClip(Beep(0.5));
    audio.Play(5, clip, 1.0f, false);
    audio.Play(-1, clip, 1.0f, false);
    // Channel 0 exists, so here the unknown clip id alone must keep it silent.
    audio.Play(0, 42, 1.0f, false);
    audio.Stop(9);
    EXPECT_FALSE(audio.IsPlaying(0));
    EXPECT_FALSE(audio.IsPlaying(5));
    EXPECT_EQ(audio.calls.size(), 4u);
}

// --- SDL_mixer on the dummy driver -----------------------------------------------------------

class SdlMixer : public ::testing::Test {
  protected:
    // SDL reads this variable when its audio starts, so it has to be set before Open. The last
    // argument allows overwriting, which also clears a value left by an earlier test, such as the
    // unknown driver of the fallback test.
    void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
    std::vector<std::string> lines;
    // The returned function holds this fixture's address, so a backend must not outlive the
    // fixture. The tests keep theirs in local variables, which go first.
    SdlMixerBackend::Log Logger() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// Polls every 5 ms instead of sleeping for a fixed time, so a test ends soon after its condition
// holds and a slow machine still gets the full limit.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, for a condition that came true during the final sleep.
    return done();
}

TEST_F(SdlMixer, PlaysAndStopsALoopOnAChannel) {
    auto audio = SdlMixerBackend::Open(37, Logger());
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->DriverName(), "dummy");
    // The dummy driver mixes but nothing can be heard, so it does not count as a device even
    // though the backend is open.
    EXPECT_FALSE(audio->HasDevice());
    EXPECT_EQ(audio->ChannelCount(), 37);
    const ClipId clip = audio->AddClip(Beep(0.3));
    ASSERT_GE(clip, 0);
    // With 37 channels the valid numbers are 0 to 36; the test uses the last one to show that all
    // of them were allocated.
    EXPECT_FALSE(audio->IsPlaying(36));
    audio->Play(36, clip, 0.5f, true);
    EXPECT_TRUE(audio->IsPlaying(36));
    EXPECT_FALSE(audio->IsPlaying(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // past one pass of the clip
    EXPECT_TRUE(audio->IsPlaying(36));
    audio->SetVolume(36, 0.1f);
    audio->Stop(36);
    EXPECT_FALSE(audio->IsPlaying(36));
}

TEST_F(SdlMixer, LoadsEveryGameClip) {
    auto audio = SdlMixerBackend::Open(37, Logger());
    ASSERT_TRUE(audio);
    std::vector<ClipId> ids;
    for (const AudioClip& c : SynthesizeEffects()) ids.push_back(audio->AddClip(c));
    for (const AudioClip& c : SynthesizeMusic()) ids.push_back(audio->AddClip(c));
    ASSERT_EQ(ids.size(), 19u);
    // Ids are handed out from 0 in the order of adding, so the effects come first and the music
    // follows them.
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], ClipId(i));
    audio->Play(0, ids.back(), 0.75f, true);
    EXPECT_TRUE(audio->IsPlaying(0));
}

TEST_F(SdlMixer, OneShotStopsPlayingWhenItEnds) {
    auto audio = SdlMixerBackend::Open(4, Logger());
    ASSERT_TRUE(audio);
    const ClipId clip = audio->AddClip(Beep(0.1));
    audio->Play(2, clip, 1.0f, false);
    EXPECT_TRUE(audio->IsPlaying(2));
    // The mixer plays in real time, unlike the null backend. The 0.1 s clip should end far inside
    // the five seconds, which only bound a failure.
    EXPECT_TRUE(WaitUntil([&] { return !audio->IsPlaying(2); }, std::chrono::seconds(5)));
}

TEST_F(SdlMixer, IgnoresChannelsOutsideItsRangeAndUnknownClips) {
    auto audio = SdlMixerBackend::Open(2, Logger());
    ASSERT_TRUE(audio);
    const ClipId clip = audio->AddClip(Beep(0.3));
    // Two channels are numbered 0 and 1, so 2 is the first one out of range.
    audio->Play(2, clip, 1.0f, true);
    // A valid channel this time, with an id one past the only clip added.
    audio->Play(0, clip + 1, 1.0f, true);
    EXPECT_FALSE(audio->IsPlaying(0));
    EXPECT_FALSE(audio->IsPlaying(2));
    // SDL_mixer itself takes channel -1 to mean all channels, so the number cannot simply be
    // passed through.
    audio->Stop(-1);  // must not halt every channel's neighbours or crash
}

TEST_F(SdlMixer, OnlyOneMixerAtATime) {
    auto first = SdlMixerBackend::Open(2, Logger());
    ASSERT_TRUE(first);
    EXPECT_FALSE(SdlMixerBackend::Open(2, Logger()));
    // Destroying the backend gives SDL_mixer back; without this the next Open would be refused
    // like the one above.
    first.reset();
    EXPECT_TRUE(SdlMixerBackend::Open(2, Logger()));
}

TEST_F(SdlMixer, FallsBackToTheDummyDriverWhenTheDeviceCannotOpen) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // SetUp had chosen the dummy driver; the body replaced it just before this call, so the first
    // attempt to open fails.
    auto audio = SdlMixerBackend::Open(2, Logger());
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->DriverName(), "dummy");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("trying the dummy driver"), std::string::npos) << lines[0];
}

// --- Factory -----------------------------------------------------------------------------------

int CountSilentNotices(const std::vector<std::string>& lines) {
    // Counts the notice instead of just looking for it, so that the tests can demand it exactly
    // once.
    int n = 0;
    for (const auto& l : lines)
        if (l.find("no audio device: running silent") != std::string::npos) ++n;
    return n;
}

TEST(AudioFactory, WithoutADeviceWantedGivesTheQuietRecorder) {
    std::vector<std::string> lines;
    auto audio = MakeAudioBackend(false, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(audio);
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(audio.get()), nullptr);
    EXPECT_EQ(audio->ChannelCount(), kDefaultAudioChannels);
    // Silence was asked for here, so there is nothing to report.
    EXPECT_TRUE(lines.empty());
}

TEST(AudioFactory, OnTheDummyDriverPlaysThroughSdlAndSaysOnceItIsSilent) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<std::string> lines;
    auto audio = MakeAudioBackend(true, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(audio);
    // The factory keeps the SDL backend even though it has no device; the recorder is only for
    // when no mixer opens or none is wanted.
    EXPECT_NE(dynamic_cast<SdlMixerBackend*>(audio.get()), nullptr);
    EXPECT_EQ(audio->ChannelCount(), 37);
    EXPECT_EQ(CountSilentNotices(lines), 1);
}

TEST(AudioFactory, WhenNoMixerOpensFallsBackToTheRecorderAndSaysSoOnce) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Only one mixer can be open at a time, so holder must stay alive until the factory has tried
    // and failed.
    auto holder = SdlMixerBackend::Open(2, {});  // SDL_mixer is taken
    ASSERT_TRUE(holder);
    std::vector<std::string> lines;
    auto audio = MakeAudioBackend(
        true, [&](const std::string& l) { lines.push_back(l); }, 5);
    ASSERT_TRUE(audio);
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(audio.get()), nullptr);
    // The recorder takes over the channel count that was asked for, 5 here, not the default.
    EXPECT_EQ(audio->ChannelCount(), 5);
    EXPECT_EQ(CountSilentNotices(lines), 1);
}

}  // namespace
}  // namespace engine::audio
