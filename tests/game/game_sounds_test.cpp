// The game's synthesised clips: all present, audible, unclipped, distinct from each other, and
// the music loops seamless.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <set>

#include "engine/audio/Synth.h"
#include "game/app/GameSounds.h"
#include "support/TempDir.h"

using namespace engine;
using namespace engine::audio;

namespace {

// Synthesised once, on first use, and shared by all the tests that follow. The reference stays
// valid for the rest of the run, and callers must treat the clips as read-only.
const std::vector<AudioClip>& Effects() {
    static const auto clips = SynthesizeEffects();
    return clips;
}

const std::vector<AudioClip>& Music() {
    static const auto clips = SynthesizeMusic();
    return clips;
}

// Averages the interleaved left and right samples and scales them to -1..1 in one division: 65536
// is 2 channels times 32768. Two samples of 16384 give 0.5.
std::vector<float> MonoOf(const AudioClip& clip) {
    std::vector<float> mono(clip.samples.size() / 2);
    for (std::size_t f = 0; f < mono.size(); ++f)
        mono[f] = (clip.samples[2 * f] + clip.samples[2 * f + 1]) / 65536.0f;
    return mono;
}

// Loudness over both channels together, as a share of full scale. An empty clip yields 0/0, which
// is not a number and fails the comparison in the audibility test.
double Rms(const AudioClip& clip) {
    double sum = 0.0;
    for (auto s : clip.samples) sum += double(s) * s;
    return std::sqrt(sum / double(clip.samples.size())) / 32768.0;
}

// In-place radix-2 Fourier transform without scaling. The length must be a power of two; any other
// length would break both the reordering and the doubling passes.
void Fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // Puts the input in bit-reversed order. Here j counts upwards with its bits mirrored: for n =
    // 8, i = 1 gives j = 4 and i = 3 gives j = 6. The test i < j swaps each pair once; without it
    // the second visit would undo the swap.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Joins neighbouring transforms of half the length into one of length len, until a single one
    // spans the whole array.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / double(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wn(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                // Both inputs are copied out before either slot is overwritten, which is what
                // allows working in place.
                const auto u = a[i + k], v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
}

// What a listener tells clips apart by: the share of energy in eight octave bands, the shape of
// the loudness over time, and the length.
struct Fingerprint {
    // Shares of the total energy, so they add up to 1 and do not depend on how loud the clip is.
    std::array<double, 8> bands{};
    // Loudness of 16 equal stretches of the clip, relative to the loudest one, which is 1.
    std::array<double, 16> envelope{};
    double seconds = 0.0;
};

Fingerprint FingerprintOf(const AudioClip& clip) {
    Fingerprint fp;
    fp.seconds = clip.Seconds();
    const std::vector<float> mono = MonoOf(clip);
    constexpr std::size_t kWindow = 1024;
    // Windows overlap by half in short clips. In long ones the step grows to a 200th of the
    // length, which caps the number of transforms at about 200 however long the music is.
    const std::size_t hop = std::max<std::size_t>(kWindow / 2, mono.size() / 200);
    // Taking the larger of the two sizes guarantees one window even for a clip under 1024 frames;
    // the missing samples are filled with zeros below.
    for (std::size_t start = 0; start + kWindow <= std::max(mono.size(), kWindow); start += hop) {
        std::vector<std::complex<double>> frame(kWindow);
        for (std::size_t i = 0; i < kWindow; ++i) {
            // Fades the window to zero at its edges, so cutting the sound there does not smear
            // energy into distant bands.
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kWindow);
            frame[i] = start + i < mono.size() ? mono[start + i] * hann : 0.0;
        }
        Fft(frame);
        // Bin 0 is the constant offset, which is inaudible and has no logarithm. The bins above
        // half the window only mirror the lower ones for real input.
        for (std::size_t bin = 1; bin < kWindow / 2; ++bin) {
            const double hz = double(bin) * kSampleRate / kWindow;
            // Octaves counted from 100 Hz: 1000 Hz gives log2(10) = 3.3, so band 3. Everything
            // below 200 Hz falls into band 0 and everything from 12800 Hz up into band 7.
            const int band = std::clamp(int(std::floor(std::log2(hz / 100.0))), 0, 7);
            fp.bands[std::size_t(band)] += std::norm(frame[bin]);
        }
    }
    double total = 0.0;
    for (double b : fp.bands) total += b;
    for (double& b : fp.bands) b /= total;
    for (std::size_t seg = 0; seg < fp.envelope.size(); ++seg) {
        // Multiplying before dividing makes each stretch end exactly where the next begins, so no
        // frame is lost or counted twice when the length is not a multiple of 16.
        const std::size_t from = mono.size() * seg / fp.envelope.size();
        const std::size_t to = mono.size() * (seg + 1) / fp.envelope.size();
        double e = 0.0;
        for (std::size_t i = from; i < to; ++i) e += double(mono[i]) * mono[i];
        // The lower limit of 1 avoids dividing by zero for clips with fewer frames than stretches.
        fp.envelope[seg] = std::sqrt(e / double(std::max<std::size_t>(1, to - from)));
    }
    const double loudest = *std::max_element(fp.envelope.begin(), fp.envelope.end());
    for (double& e : fp.envelope) e /= loudest;
    return fp;
}

// Adds three differences: band shares (0 to 2), mean envelope (0 to 1) and the logarithm of the
// length ratio. Equal prints give 0, and the order of the arguments does not matter. A clip twice
// as long scores about 0.69 on length alone.
double Distance(const Fingerprint& a, const Fingerprint& b) {
    double tonal = 0.0, shape = 0.0;
    for (std::size_t i = 0; i < a.bands.size(); ++i) tonal += std::fabs(a.bands[i] - b.bands[i]);
    for (std::size_t i = 0; i < a.envelope.size(); ++i)
        shape += std::fabs(a.envelope[i] - b.envelope[i]);
    return tonal + shape / double(a.envelope.size()) + std::fabs(std::log(a.seconds / b.seconds));
}

// Fingerprints are computed once per clip and then compared with each unordered pair taken once;
// thirteen effects make 78 comparisons.
void ExpectPairwiseDistinct(const std::vector<AudioClip>& clips, double minimum) {
    std::vector<Fingerprint> prints;
    for (const auto& c : clips) prints.push_back(FingerprintOf(c));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        for (std::size_t j = i + 1; j < clips.size(); ++j) {
            EXPECT_GT(Distance(prints[i], prints[j]), minimum)
                << clips[i].name << " sounds too much like " << clips[j].name;
        }
    }
}

TEST(GameClips, ThirteenEffectsAndSixLoopsInTheirOrder) {
    // The sizes are asserted, not just expected, because the loops below index all four lists by
    // these counts.
    ASSERT_EQ(Effects().size(), std::size_t(kEffectCount));
    ASSERT_EQ(Music().size(), std::size_t(kMusicCount));
    ASSERT_EQ(EffectNames().size(), std::size_t(kEffectCount));
    ASSERT_EQ(MusicNames().size(), std::size_t(kMusicCount));
    EXPECT_EQ(EffectNames()[0], "ButtonOn");
    EXPECT_EQ(EffectNames()[2], "ButtonRaceSuc");
    EXPECT_EQ(EffectNames()[12], "GuestSound");
    for (int i = 0; i < kEffectCount; ++i) EXPECT_EQ(Effects()[i].name, EffectNames()[i]);
    for (int i = 0; i < kMusicCount; ++i) EXPECT_EQ(Music()[i].name, MusicNames()[i]);
}

TEST(GameClips, EveryClipIsAudibleStereoAndNotClipped) {
    for (const auto* set : {&Effects(), &Music()}) {
        for (const AudioClip& clip : *set) {
            EXPECT_EQ(clip.channels, 2) << clip.name;
            EXPECT_EQ(clip.sampleRate, 44100) << clip.name;
            EXPECT_GT(Rms(clip), 0.03) << clip.name;
            int peak = 0;
            std::size_t railed = 0;
            for (auto s : clip.samples) {
                // Widened to int first, since the absolute value of -32768 does not fit in 16
                // bits.
                peak = std::max(peak, std::abs(int(s)));
                // Samples at either end of the range count as railed. A few are tolerated, up to
                // one in a thousand, because a single full-scale peak is not audible clipping.
                if (s >= 32767 || s <= -32767) ++railed;
            }
            EXPECT_GT(peak, 16000) << clip.name;
            EXPECT_LE(double(railed), 1e-3 * double(clip.samples.size())) << clip.name;
        }
    }
}

TEST(GameClips, EffectsAreShortAndTheTapTickCanRepeatTenTimesASecond) {
    for (const AudioClip& clip : Effects()) {
        EXPECT_GT(clip.Seconds(), 0.03) << clip.name;
        EXPECT_LT(clip.Seconds(), 3.0) << clip.name;
    }
    // At most 0.1 s, so ten ticks in a second follow each other without overlapping.
    EXPECT_LE(Effects()[2].Seconds(), 0.1);  // ButtonRaceSuc
}

TEST(GameClips, EffectsSoundDistinctFromEachOther) {
    ExpectPairwiseDistinct(Effects(), 0.4);
}

TEST(GameClips, MusicLoopsSoundDistinctFromEachOther) {
    ExpectPairwiseDistinct(Music(), 0.15);
}

TEST(GameClips, SynthesisIsDeterministic) {
    // A fresh rendering, not the cached one; comparing Effects() with itself would prove nothing.
    const auto again = SynthesizeEffects();
    ASSERT_EQ(again.size(), Effects().size());
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].samples, Effects()[i].samples) << again[i].name;
    const auto songs = MusicSongs();
    // The gain has to be the one SynthesizeMusic applies, because the samples are compared
    // exactly.
    EXPECT_EQ(RenderLoop(songs[2], 0.8f).samples, Music()[2].samples);
}

TEST(GameClips, LoopsAreWholeBarsOfWholeBeats) {
    const auto songs = MusicSongs();
    ASSERT_EQ(songs.size(), Music().size());
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const Song& s = songs[i];
        const std::size_t frames = Music()[i].samples.size() / 2;
        EXPECT_GE(s.bars, 8) << s.name;
        EXPECT_LE(s.bars, 16) << s.name;
        EXPECT_EQ(frames % std::size_t(FramesPerBeat(s.bpm)), 0u) << s.name;
        // Ties the length to the song's own data: 8 bars of 4 beats must be exactly 32 beats of
        // frames. One frame too many would shift the beat a little further on each repeat.
        EXPECT_EQ(frames, std::size_t(FramesPerBeat(s.bpm) * s.beatsPerBar * s.bars)) << s.name;
    }
}

// A click at the wrap point would be a jump from the last sample to the first far larger than
// the jumps inside the music.
TEST(GameClips, LoopsAreSeamlessAtTheirWrapPoint) {
    for (const AudioClip& clip : Music()) {
        const std::size_t frames = clip.samples.size() / 2;
        for (int ch = 0; ch < 2; ++ch) {
            std::vector<int> jumps;
            jumps.reserve(frames);
            // Samples of the two channels alternate, so the previous sample of the same channel
            // lies two places back.
            for (std::size_t f = 1; f < frames; ++f)
                jumps.push_back(
                    std::abs(clip.samples[2 * f + ch] - clip.samples[2 * (f - 1) + ch]));
            // Finds the jump that 99 in 100 do not exceed, without sorting everything; for 1000
            // jumps it is the one at index 990. The order of the rest is lost, which does not
            // matter as only this value is read.
            std::nth_element(jumps.begin(), jumps.begin() + jumps.size() * 99 / 100, jumps.end());
            const int typical = jumps[jumps.size() * 99 / 100];
            // The step heard when playback returns from the last frame to the first.
            const int wrap =
                std::abs(clip.samples[std::size_t(ch)] - clip.samples[2 * (frames - 1) + ch]);
            EXPECT_LE(wrap, typical) << clip.name << " channel " << ch;
        }
    }
}

TEST(GameClips, EachLoopHasMelodyBassAndDrums) {
    for (const Song& s : MusicSongs()) {
        int pitched = 0, drums = 0;
        for (const Track& t : s.tracks) {
            // A track without notes makes no sound, so it does not count towards either group.
            if (t.notes.empty()) continue;
            (t.instrument.pitched ? pitched : drums)++;
        }
        EXPECT_GE(pitched, 3) << s.name;  // melody, harmony, bass
        EXPECT_GE(drums, 1) << s.name;
        // The melody is the first track; it moves over at least five different pitches.
        std::vector<int> pitches;
        for (const NoteEvent& n : s.tracks[0].notes) pitches.push_back(n.midi);
        // Sorting is needed because unique only drops equal neighbours: 60, 64, 60 would otherwise
        // count as three pitches instead of two.
        std::sort(pitches.begin(), pitches.end());
        EXPECT_GE(std::unique(pitches.begin(), pitches.end()) - pitches.begin(), 5) << s.name;
    }
}

TEST(GameClips, RaceMusicGetsFasterTowardsTheFinalLevels) {
    const auto songs = MusicSongs();
    // 5 plays in the first levels, 4 in the middle ones, 3 in the final ones.
    EXPECT_LT(songs[5].bpm, songs[4].bpm);
    EXPECT_LT(songs[4].bpm, songs[3].bpm);
    // The calm room music is the slowest of all.
    for (std::size_t i = 1; i < songs.size(); ++i) EXPECT_LT(songs[0].bpm, songs[i].bpm);
}

TEST(GameClips, ExportWritesEveryClipUnderItsNumberAndName) {
    testing_support::TempDir dir("sounds");
    // The test does not create the "clips" folder, so the export has to do it.
    const ClipExport result = ExportGameSounds(dir.dir() / "clips");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.files.size(), std::size_t(kEffectCount + kMusicCount));
    std::set<std::string> names;
    for (const auto& f : result.files) {
        EXPECT_TRUE(std::filesystem::is_regular_file(f)) << f;
        names.insert(f.filename().string());
    }
    // Effects and music are numbered separately, each from 00, and the prefix keeps them apart.
    for (const char* expected :
         {"se_00_ButtonOn.wav", "se_02_ButtonRaceSuc.wav", "se_12_GuestSound.wav",
          "bgm_00_room.wav", "bgm_02_menu.wav", "bgm_05_race_first.wav"})
        EXPECT_TRUE(names.count(expected)) << expected;
    // Reads one file back and compares it sample by sample, which shows that writing and reading
    // lose nothing.
    const auto menu = ReadWav(dir.dir() / "clips" / "bgm_02_menu.wav");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->samples, Music()[2].samples);
}

}  // namespace
