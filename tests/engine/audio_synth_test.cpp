// The synthesiser's building blocks: oscillators, envelopes, filters, the looping mix and the
// note notation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "engine/audio/Synth.h"

namespace engine::audio {
namespace {

// Sign changes of the left channel between two frames.
int ZeroCrossings(const std::vector<float>& interleaved, std::size_t from, std::size_t to) {
    // Samples are interleaved in pairs, so frame f has its left sample at 2 * f. Zero counts as
    // positive: a wave that touches zero and goes back up adds no crossing, and one that passes
    // through it adds one.
    int count = 0;
    for (std::size_t f = from + 1; f < to; ++f) {
        const float a = interleaved[2 * (f - 1)], b = interleaved[2 * f];
        if ((a < 0.0f) != (b < 0.0f)) ++count;
    }
    return count;
}

// Sum of squares over both channels, added up in double so that long mixes lose little to
// rounding.
double Energy(const std::vector<float>& interleaved) {
    double e = 0.0;
    for (float v : interleaved) e += double(v) * v;
    return e;
}

// A tone with a steady level: the 1 ms attack is followed by a sustain of 1, so nothing fades
// until the gate ends. The 0.01 s release comes on top, so the sound lasts seconds + 0.01.
Tone Held(Wave wave, float freq, float seconds) {
    Tone t;
    t.wave = wave;
    t.freq = freq;
    t.gate = seconds;
    t.env = {0.001f, 0.1f, 1.0f, 0.01f};
    t.gain = 0.5f;
    return t;
}

struct WaveCase {
    Wave wave;
    const char* name;
};

class OscillatorPitch : public ::testing::TestWithParam<WaveCase> {};

// Each periodic wave crosses zero twice per cycle, so a one-second 440 Hz tone has ~880.
TEST_P(OscillatorPitch, SoundsAtTheRequestedFrequency) {
    Mix m = Mix::OneShot();
    Tone t = Held(GetParam().wave, 440.0f, 1.0f);
    t.duty = 0.3f;
    m.Add(t, 0.0);
    // The window begins at frame 2000, well after the 1 ms attack, and covers half a second: 220
    // cycles of 440 Hz with two crossings each make 440.
    const int crossings = ZeroCrossings(m.Data(), 2000, 2000 + kSampleRate / 2);
    EXPECT_NEAR(crossings, 440, 3) << GetParam().name;
}

// A wave with a DC offset thumps whenever its envelope opens; one that starts away from zero
// clicks at the start of every note.
TEST_P(OscillatorPitch, IsCentredOnZeroAndStartsThere) {
    for (float duty : {0.5f, 0.25f, 0.125f}) {
        Mix m = Mix::OneShot();
        Tone t = Held(GetParam().wave, 441.0f, 1.0f);  // exactly 100 frames per cycle
        t.duty = duty;
        t.env.attack = 0.0f;
        m.Add(t, 0.0);
        double sum = 0.0, peak = 0.0;
        // A hundred whole cycles of 100 frames. Over whole cycles a centred wave sums to zero; a
        // part of a cycle would leave a remainder that looks like an offset.
        for (std::size_t f = 1000; f < 1000 + 100 * 100; ++f) {
            sum += m.Data()[2 * f];
            peak = std::max(peak, double(std::fabs(m.Data()[2 * f])));
        }
        EXPECT_LT(std::fabs(sum / 10000.0), 0.01 * peak) << GetParam().name << " duty " << duty;
        // A pulse has only two levels, neither near zero, so it is left out. Index 2 is the left
        // sample of the second frame, where a sine of gain 0.5 has risen to about 0.5 x sin(2 pi /
        // 100) = 0.031.
        if (GetParam().wave != Wave::Pulse) {
            EXPECT_LT(std::fabs(m.Data()[2]), 0.05f) << GetParam().name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Waves, OscillatorPitch,
                         ::testing::Values(WaveCase{Wave::Sine, "sine"},
                                           WaveCase{Wave::Pulse, "pulse"},
                                           WaveCase{Wave::Triangle, "triangle"},
                                           WaveCase{Wave::Saw, "saw"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Synth, PitchSweepGlidesToTheTargetAndStaysThere) {
    Mix m = Mix::OneShot();
    Tone t = Held(Wave::Sine, 400.0f, 1.0f);
    // The sweep is a ratio, not a number of hertz: 400 Hz x 2 gives the 800 Hz target, reached
    // after sweepTime.
    t.sweep = 2.0f;
    t.sweepTime = 0.5f;
    m.Add(t, 0.0);
    // First 50 ms: still near 400 Hz; after the glide: 800 Hz.
    EXPECT_NEAR(ZeroCrossings(m.Data(), 0, kSampleRate / 20), 40, 3);
    // From 0.6 s to 0.9 s, after the glide has ended at 0.5 s: 0.3 s of 800 Hz are 240 cycles, so
    // 480 crossings.
    EXPECT_NEAR(ZeroCrossings(m.Data(), kSampleRate * 6 / 10, kSampleRate * 9 / 10), 480, 4);
}

TEST(Synth, VibratoWobblesAroundThePitch) {
    Mix plain = Mix::OneShot();
    Mix wobbly = Mix::OneShot();
    Tone t = Held(Wave::Sine, 1000.0f, 1.0f);
    plain.Add(t, 0.0);
    // One vibrato cycle lasts 0.2 s, so a whole second holds five and the deviations cancel. The
    // first 0.1 s is the sharp half: a depth of 5 % of 1000 Hz averages about 32 Hz above pitch
    // there, some 6 more crossings, against the 3 that the last check requires.
    t.vibratoHz = 5.0f;
    t.vibratoDepth = 0.05f;
    wobbly.Add(t, 0.0);
    // Same average pitch over whole vibrato cycles, but the waveforms differ.
    EXPECT_NEAR(ZeroCrossings(wobbly.Data(), 0, kSampleRate),
                ZeroCrossings(plain.Data(), 0, kSampleRate), 6);
    // A quarter vibrato cycle (50 ms) at the top of the wobble runs sharp.
    EXPECT_GT(ZeroCrossings(wobbly.Data(), 0, kSampleRate / 10),
              ZeroCrossings(plain.Data(), 0, kSampleRate / 10) + 3);
}

TEST(Synth, EnvelopeStartsAndEndsInSilenceAndLastsGatePlusRelease) {
    Mix m = Mix::OneShot();
    Tone t = Held(Wave::Pulse, 220.0f, 0.2f);
    t.env = {0.01f, 0.05f, 0.5f, 0.1f};
    m.Add(t, 0.0);
    // Gate 0.2 s plus release 0.1 s; the decay and the attack lie inside the gate and add nothing.
    ASSERT_EQ(m.Frames(), std::size_t(0.3 * kSampleRate));
    const auto& d = m.Data();
    EXPECT_EQ(d[0], 0.0f);
    // The left sample of the last frame. The release is still a step short of zero there, hence a
    // small limit where the first sample is exactly zero.
    EXPECT_LT(std::fabs(d[d.size() - 2]), 0.002f);
    // Sustain is half the attack peak: compare the loudness right after the attack and late on.
    auto peakIn = [&](double from, double to) {
        // Takes the largest sample of a window. A 220 Hz cycle lasts about 4.5 ms and both windows
        // below are longer, so the result follows the envelope and not the phase.
        float p = 0.0f;
        for (std::size_t f = std::size_t(from * kSampleRate); f < std::size_t(to * kSampleRate);
             ++f)
            p = std::max(p, std::fabs(d[2 * f]));
        return p;
    };
    // This window holds the top of the attack at 0.01 s. The next one lies after the decay, which
    // ends at 0.06 s, and before the gate closes at 0.2 s.
    const float early = peakIn(0.005, 0.02);
    const float sustained = peakIn(0.15, 0.19);
    EXPECT_NEAR(sustained / early, 0.5f, 0.08f);
}

// Neighbouring samples of white noise are unrelated; a low-pass makes them alike, a high-pass
// makes them tend to opposite signs.
TEST(Synth, LowpassDarkensAndHighpassThinsNoise) {
    // Multiplies each left sample by the one before it: near 1 when neighbours are alike, 0 when
    // unrelated, negative when they tend to alternate.
    auto neighbourCorrelation = [](const Tone& t) {
        Mix m = Mix::OneShot();
        m.Add(t, 0.0);
        double product = 0.0, power = 0.0;
        const auto& d = m.Data();
        for (std::size_t f = 1; f < m.Frames(); ++f) {
            product += double(d[2 * f]) * d[2 * (f - 1)];
            power += double(d[2 * f]) * d[2 * f];
        }
        // Dividing by the power removes loudness, so a filter that makes the noise quieter can
        // still be compared with the unfiltered tone.
        return product / power;
    };
    Tone white = Held(Wave::Noise, 0.0f, 0.3f);
    // Both filtered tones are copies of white, seed included, so the filter is the only
    // difference.
    Tone dark = white;
    dark.lowpassHz = 500.0f;
    Tone thin = white;
    thin.highpassHz = 8000.0f;
    EXPECT_NEAR(neighbourCorrelation(white), 0.0, 0.05);
    EXPECT_GT(neighbourCorrelation(dark), 0.9);
    EXPECT_LT(neighbourCorrelation(thin), -0.2);
}

TEST(Synth, NoiseIsDeterministicPerSeedAndDiffersAcrossSeeds) {
    auto render = [](std::uint32_t seed) {
        Mix m = Mix::OneShot();
        Tone t = Held(Wave::Noise, 0.0f, 0.05f);
        t.seed = seed;
        m.Add(t, 0.0);
        return m.Data();
    };
    // Exact equality is meant: two separate mixes with one seed must agree in every sample.
    EXPECT_EQ(render(7), render(7));
    EXPECT_NE(render(7), render(8));
}

TEST(Synth, PanMovesTheToneBetweenChannels) {
    Mix m = Mix::OneShot();
    Tone t = Held(Wave::Sine, 300.0f, 0.1f);
    t.pan = -1.0f;
    m.Add(t, 0.0);
    double left = 0.0, right = 0.0;
    for (std::size_t f = 0; f < m.Frames(); ++f) {
        left += std::fabs(m.Data()[2 * f]);
        right += std::fabs(m.Data()[2 * f + 1]);
    }
    EXPECT_GT(left, 0.0);
    // A thousandth of the left side instead of zero leaves room for rounding in the pan gains.
    EXPECT_LT(right, left * 1e-3);
}

TEST(Synth, LoopingMixWrapsTheTailIntoTheStartWithoutLosingIt) {
    const std::size_t frames = kSampleRate;  // one second
    Tone t = Held(Wave::Triangle, 330.0f, 0.4f);
    Mix loop = Mix::Loop(frames);
    loop.Add(t, 0.8);  // rings 0.21 s past the end
    Mix once = Mix::OneShot();
    once.Add(t, 0.0);

    EXPECT_EQ(loop.Frames(), frames);
    double head = 0.0;
    // The tone ends at 0.8 + 0.4 + 0.01 = 1.21 s, so in a one-second loop its last 0.21 s land at
    // the start.
    for (std::size_t f = 0; f < std::size_t(0.2 * kSampleRate); ++f)
        head += std::fabs(loop.Data()[2 * f]);
    EXPECT_GT(head, 100.0);
    double gap = 0.0;
    // Nothing sounds between 0.21 s and 0.8 s; the window keeps a margin on both sides, and its
    // sum must be exactly zero.
    for (std::size_t f = std::size_t(0.25 * kSampleRate); f < std::size_t(0.75 * kSampleRate); ++f)
        gap += std::fabs(loop.Data()[2 * f]);
    EXPECT_EQ(gap, 0.0);
    // Wrapping moves samples without changing them. The energies can be compared because the
    // wrapped tail ends before the tone begins; where two parts overlapped, the squares of their
    // sums would differ.
    EXPECT_NEAR(Energy(loop.Data()), Energy(once.Data()), Energy(once.Data()) * 1e-6);
}

TEST(Synth, OneShotMixGrowsToHoldEverySound) {
    Mix m = Mix::OneShot();
    Tone t = Held(Wave::Sine, 500.0f, 0.1f);  // 0.11 s with release
    m.Add(t, 0.0);
    m.Add(t, 0.5);
    // The later tone sets the length: it starts at 0.5 s and lasts 0.11 s.
    EXPECT_EQ(m.Frames(), std::size_t(0.61 * kSampleRate));
}

TEST(Synth, ToClipScalesToThePeakWithoutClipping) {
    Mix m = Mix::OneShot();
    Tone t = Held(Wave::Sine, 200.0f, 0.2f);
    t.gain = 3.0f;  // far beyond full scale before scaling
    m.Add(t, 0.0);
    const AudioClip clip = m.ToClip("loud", 0.5f);
    EXPECT_EQ(clip.name, "loud");
    EXPECT_EQ(clip.channels, 2);
    EXPECT_EQ(clip.sampleRate, kSampleRate);
    ASSERT_EQ(clip.samples.size(), m.Data().size());
    int peak = 0;
    for (auto s : clip.samples) peak = std::max(peak, std::abs(int(s)));
    // Half of 16-bit full scale is about 16384. The tolerance covers rounding and a full scale
    // taken as either 32767 or 32768.
    EXPECT_NEAR(peak, 16384, 2);
}

// --- Sequencer -----------------------------------------------------------------------------

TEST(Sequencer, MidiPitchAndWholeFrameBeats) {
    EXPECT_DOUBLE_EQ(MidiToHz(69), 440.0);
    // Nine semitones below A4: 440 x 2^(-9/12) = 261.626 Hz.
    EXPECT_NEAR(MidiToHz(60), 261.626, 0.001);
    EXPECT_EQ(FramesPerBeat(120.0), 22050);
    EXPECT_EQ(FramesPerBeat(150.0), 17640);
    Song s{"x", 120.0, 3, 5, {}};
    // 3 x 5 = 15 beats. Since a beat is a whole number of frames, the loop has no fraction of a
    // frame to drift by.
    EXPECT_EQ(LoopFrames(s), std::size_t(22050 * 15));
}

TEST(Sequencer, ParsesNotesLengthsAndRests) {
    // The number after the colon counts quarters of a beat, so :4 is one beat and :2 half of one.
    // Starting at beat 1, C4 ends at 2 and D#4 at 2.5; the rest moves the position on to 3 without
    // making a note, and the bar line takes no time. Bb3 has no length of its own and also gets
    // half a beat.
    const auto notes = ParseNotes("C4:4 D#4:2 | -:2 Bb3 A4:8", 1.0, 0.5f);
    ASSERT_EQ(notes.size(), 4u);
    const struct {
        double beat, beats;
        int midi;
    } expected[] = {{1.0, 1.0, 60}, {2.0, 0.5, 63}, {3.0, 0.5, 58}, {3.5, 2.0, 69}};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_DOUBLE_EQ(notes[i].beat, expected[i].beat) << i;
        EXPECT_DOUBLE_EQ(notes[i].beats, expected[i].beats) << i;
        EXPECT_EQ(notes[i].midi, expected[i].midi) << i;
        EXPECT_FLOAT_EQ(notes[i].velocity, 0.5f) << i;
    }
}

TEST(Sequencer, RejectsMalformedNotes) {
    // Each string breaks the notation in one place: an unknown letter, a missing octave, a length
    // that is empty, not a number or zero, or a stray character where the octave belongs.
    for (const char* bad : {"H4", "C", "C#", "C4:", "C4:x", "C4:0", "Cx4", "C-"})
        EXPECT_THROW(ParseNotes(bad), std::invalid_argument) << bad;
}

TEST(Sequencer, ParsesDrumSteps) {
    // Each character is a quarter of a beat, so the pattern fills one beat and sounds twice from
    // beat 4. The x hits fall on 4 and 5 at full velocity, the o hits half a beat later at half;
    // the dots only take up time.
    const auto hits = ParseSteps("x.o.", 2, 4.0);
    ASSERT_EQ(hits.size(), 4u);
    const double beats[] = {4.0, 4.5, 5.0, 5.5};
    const float velocities[] = {1.0f, 0.5f, 1.0f, 0.5f};
    for (std::size_t i = 0; i < hits.size(); ++i) {
        EXPECT_DOUBLE_EQ(hits[i].beat, beats[i]);
        EXPECT_FLOAT_EQ(hits[i].velocity, velocities[i]);
    }
}

TEST(Sequencer, RenderLoopIsExactlyTheBarsAndCarriesTheLastNoteIntoTheStart) {
    Song s{"test", 120.0, 4, 2, {}};
    Tone layer = Held(Wave::Sine, 1.0f, 0.1f);
    Track track;
    track.instrument.layers.push_back(layer);
    // The loop has eight beats, so a note that starts on beat 7 and is written two beats long has
    // to run over the end.
    track.notes.push_back({7.0, 2.0, 69, 1.0f});  // last beat, held two
    s.tracks.push_back(track);
    const AudioClip clip = RenderLoop(s, 0.8f);
    ASSERT_EQ(clip.samples.size(), std::size_t(2 * 8 * 22050));
    // The note sounds from beat 7 to beat 8.8, so the first half beat is not silent ...
    double head = 0.0;
    // The samples are stereo pairs, so this covers 11025 frames, which at 120 beats a minute is
    // half a beat.
    for (std::size_t i = 0; i < 2 * 11025; ++i) head += std::abs(int(clip.samples[i]));
    EXPECT_GT(head, 1e5);
    // ... while the middle of the loop is.
    for (std::size_t i = 2 * 22050 * 2; i < 2 * 22050 * 6; ++i) ASSERT_EQ(clip.samples[i], 0) << i;
}

TEST(Sequencer, PitchedLayersFollowTheNoteAndDrumsKeepTheirOwnPitch) {
    auto crossings = [](bool pitched) {
        // At 60 beats a minute a beat is one second, so the one-beat note lasts through the half
        // second counted below.
        Song s{"p", 60.0, 4, 1, {}};
        // For a pitched instrument the layer's freq is a multiple of the note's pitch; otherwise
        // it is the pitch itself in hertz, and the note's number does not matter.
        Tone layer = Held(Wave::Sine, pitched ? 2.0f : 100.0f, 1.0f);
        Track track;
        track.instrument = {{layer}, pitched};
        track.notes.push_back({0.0, 1.0, 57, 1.0f});  // A3, 220 Hz
        s.tracks.push_back(track);
        const AudioClip clip = RenderLoop(s, 0.8f);
        int count = 0;
        for (std::size_t f = 1; f < std::size_t(kSampleRate / 2); ++f)
            if ((clip.samples[2 * f] < 0) != (clip.samples[2 * f - 2] < 0)) ++count;
        return count;
    };
    EXPECT_NEAR(crossings(true), 440, 4);  // 2 x 220 Hz for half a second
    // The same note now gives 100 Hz: 50 cycles in half a second, two crossings each.
    EXPECT_NEAR(crossings(false), 100, 4);
}

}  // namespace
}  // namespace engine::audio
