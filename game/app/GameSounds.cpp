// The game's own clips, built with the synthesiser: thirteen short effects and six chiptune
// loops (melody, bass, chords and drums). Levels are chosen so effects peak a little higher than
// music, which plays under them.
#include "game/app/GameSounds.h"

#include <algorithm>
#include <array>
#include <future>
#include <utility>

#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"

using engine::AudioClip;
using namespace engine::audio;

namespace {

// About 1 dB below a peak of 1.0; the music's 0.80 lies about 1.9 dB below it.
constexpr float kEffectPeak = 0.89f;
// Sustained tones sound louder than clicks at the same peak, so they are set lower.
constexpr float kToneEffectPeak = 0.6f;
constexpr float kMusicPeak = 0.80f;

// Fixed-seed generator for the placement of scattered sounds (claps).
struct Random {
    // Must not start at zero: shifting and xoring zero gives zero again, and the sequence would
    // never leave it.
    std::uint32_t s;
    // Yields values above 0 and up to 1 inclusive. The largest states round to the same float as
    // the divisor, so exactly 1 can occur.
    float Uniform() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s) / 4294967295.0f;
    }
};

// Sets what the sounds here have in common; the remaining fields keep the defaults of Tone until
// the caller changes them. Noise tones pass 0 for the frequency.
Tone Make(Wave wave, float freq, float gate, Envelope env, float gain) {
    Tone t;
    t.wave = wave;
    t.freq = freq;
    t.gate = gate;
    t.env = env;
    t.gain = gain;
    return t;
}

// --- Effects -------------------------------------------------------------------------------

AudioClip ButtonOn() {
    Mix m = Mix::OneShot();
    // The pitch glides from 1318.5 Hz to about 1318.5 * 1.335 = 1760 Hz.
    Tone blip = Make(Wave::Pulse, 1318.5f, 0.035f, {0.001f, 0.03f, 0.3f, 0.03f}, 0.5f);
    blip.duty = 0.25f;
    blip.sweep = 1.335f;  // up a fourth
    blip.sweepTime = 0.02f;
    blip.lowpassHz = 9000.0f;
    m.Add(blip, 0.0);
    Tone shine = Make(Wave::Sine, 2637.0f, 0.02f, {0.001f, 0.02f, 0.0f, 0.03f}, 0.25f);
    // Enters 12 ms in, while the blip is still gliding, and sits an octave above the blip's
    // starting pitch.
    m.Add(shine, 0.012);
    return m.ToClip("ButtonOn", kEffectPeak);
}

// Two falling notes, the second lower and longer: 659.3 Hz drops to about 593, then 440 Hz drops
// to 352. The second starts at 55 ms, 10 ms after the first one's gate ends and still within its
// release.
AudioClip ButtonBack() {
    Mix m = Mix::OneShot();
    Tone first = Make(Wave::Pulse, 659.3f, 0.045f, {0.001f, 0.05f, 0.5f, 0.02f}, 0.5f);
    first.sweep = 0.9f;
    first.sweepTime = 0.045f;
    first.lowpassHz = 5000.0f;
    m.Add(first, 0.0);
    // Copied after the first note is complete, so it inherits the wave, filter and gain; a later
    // change to those fields of the first note carries over as well.
    Tone second = first;
    second.freq = 440.0f;
    second.sweep = 0.8f;
    second.sweepTime = 0.07f;
    second.gate = 0.06f;
    second.env.release = 0.04f;
    m.Add(second, 0.055);
    return m.ToClip("ButtonBack", 0.75f);
}

// Short and soft-edged: it fires up to ten times a second during a race.
AudioClip ButtonRaceSuc() {
    Mix m = Mix::OneShot();
    // The longest layer, with a 35 ms gate and a 10 ms release, is over well before the next tick,
    // which comes 100 ms later at ten a second.
    Tone tick = Make(Wave::Sine, 1975.5f, 0.035f, {0.0008f, 0.012f, 0.0f, 0.01f}, 0.6f);
    tick.sweep = 0.94f;
    tick.sweepTime = 0.03f;
    m.Add(tick, 0.0);
    Tone body = Make(Wave::Triangle, 987.8f, 0.03f, {0.0008f, 0.015f, 0.0f, 0.01f}, 0.3f);
    m.Add(body, 0.0);
    Tone click = Make(Wave::Noise, 0.0f, 0.004f, {0.0003f, 0.002f, 0.0f, 0.003f}, 0.25f);
    click.highpassHz = 4000.0f;
    // A fixed seed makes the noise the same on each build of the clip.
    click.seed = 21;
    m.Add(click, 0.0);
    return m.ToClip("ButtonRaceSuc", 0.75f);  // heard many times a second
}

AudioClip ButtonRaceMiss() {
    Mix m = Mix::OneShot();
    Tone buzz = Make(Wave::Pulse, 116.5f, 0.16f, {0.002f, 0.12f, 0.4f, 0.05f}, 0.55f);
    buzz.duty = 0.4f;
    buzz.sweep = 0.75f;
    buzz.sweepTime = 0.18f;
    buzz.lowpassHz = 900.0f;
    m.Add(buzz, 0.0);
    // The two buzzes start 6.5 Hz apart and so beat about 6.5 times a second; the shared sweep to
    // 0.75 slows that to about 4.9.
    Tone buzz2 = buzz;
    buzz2.freq = 123.0f;  // a rough beating against the first
    buzz2.pan = 0.2f;
    m.Add(buzz2, 0.0);
    Tone thud = Make(Wave::Noise, 0.0f, 0.06f, {0.001f, 0.03f, 0.0f, 0.03f}, 0.6f);
    thud.lowpassHz = 350.0f;
    thud.seed = 33;
    m.Add(thud, 0.0);
    return m.ToClip("ButtonRaceMiss", kEffectPeak);
}

AudioClip LevelUp() {
    Mix m = Mix::OneShot();
    // Two rising C major triads, an octave apart. Notes start every 55 ms but are held for 70 ms,
    // so neighbours overlap and the run sounds connected.
    const std::array<float, 6> notes = {523.3f, 659.3f, 784.0f, 1046.5f, 1318.5f, 1568.0f};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Tone n = Make(Wave::Pulse, notes[i], 0.07f, {0.002f, 0.08f, 0.4f, 0.12f}, 0.35f);
        n.duty = 0.25f;
        n.lowpassHz = 8000.0f;
        // The run crosses the stereo field, from -0.3 on the first note to -0.3 + 0.12 * 5 = 0.3
        // on the sixth.
        n.pan = -0.3f + 0.12f * float(i);
        m.Add(n, 0.055 * double(i));
        Tone octave = Make(Wave::Sine, notes[i] * 2.0f, 0.05f, {0.002f, 0.06f, 0.2f, 0.1f}, 0.15f);
        m.Add(octave, 0.055 * double(i));
    }
    // Sparkle: high glints scattered over the tail.
    const std::array<float, 7> glints = {3136.0f, 4186.0f, 3520.0f, 5274.0f,
                                         3951.0f, 4699.0f, 6272.0f};
    // The glints start from 0.2 s to 0.2 + 0.045 * 6 = 0.47 s, so the first ones overlap the last
    // notes of the run, which begin at 0.22 and 0.275 s. They alternate between left and right.
    for (std::size_t i = 0; i < glints.size(); ++i) {
        Tone g = Make(Wave::Sine, glints[i], 0.01f, {0.001f, 0.04f, 0.0f, 0.06f}, 0.18f);
        g.pan = (i % 2 == 0) ? -0.6f : 0.6f;
        m.Add(g, 0.2 + 0.045 * double(i));
    }
    return m.ToClip("LevelUp", kEffectPeak);
}

AudioClip Purchase() {
    Mix m = Mix::OneShot();
    // "ka": a dry metallic scrape.
    Tone ka = Make(Wave::Noise, 0.0f, 0.025f, {0.0005f, 0.012f, 0.0f, 0.015f}, 0.5f);
    ka.highpassHz = 2500.0f;
    ka.lowpassHz = 9000.0f;
    ka.seed = 5;
    m.Add(ka, 0.0);
    Tone low = Make(Wave::Pulse, 987.8f, 0.06f, {0.001f, 0.05f, 0.5f, 0.01f}, 0.35f);
    low.lowpassHz = 7000.0f;
    m.Add(low, 0.02);
    // "ching": a bright bell with inharmonic partials, ringing out.
    const std::array<std::pair<float, float>, 4> partials = {
        {{1318.5f, 0.4f}, {2637.0f, 0.25f}, {3640.0f, 0.15f}, {5100.0f, 0.1f}}};
    // The second partial is twice the first, but 3640 and 5100 Hz are about 2.76 and 3.87 times
    // it; these uneven ratios make it ring like metal. All partials start together at 80 ms, after
    // the "ka".
    for (const auto& [hz, gain] : partials) {
        Tone p = Make(Wave::Sine, hz, 0.35f, {0.001f, 0.18f, 0.0f, 0.1f}, gain);
        m.Add(p, 0.08);
    }
    // A narrow pulse at the bell's lowest pitch, starting with the partials, gives the strike a
    // harder edge.
    Tone edge = Make(Wave::Pulse, 1318.5f, 0.3f, {0.001f, 0.12f, 0.0f, 0.1f}, 0.2f);
    edge.duty = 0.125f;
    m.Add(edge, 0.08);
    return m.ToClip("Purchase", kEffectPeak);
}

AudioClip RaceStart() {
    Mix m = Mix::OneShot();
    // The crack has the first 2 ms of noise to itself, since the tail is added just after it; this
    // keeps the onset sharp.
    Tone crack = Make(Wave::Noise, 0.0f, 0.012f, {0.0003f, 0.006f, 0.0f, 0.01f}, 1.0f);
    crack.seed = 77;
    m.Add(crack, 0.0);
    // The report rolling away: darker and darker noise.
    Tone tail = Make(Wave::Noise, 0.0f, 0.35f, {0.0005f, 0.09f, 0.0f, 0.15f}, 0.7f);
    tail.lowpassHz = 6000.0f;
    // The filter closes from 6000 Hz to about 6000 * 0.12 = 720 Hz while the noise dies away.
    tail.lowpassSweep = 0.12f;
    tail.seed = 78;
    m.Add(tail, 0.002);
    Tone thump = Make(Wave::Sine, 140.0f, 0.08f, {0.0005f, 0.04f, 0.0f, 0.03f}, 0.8f);
    // Drops from 140 Hz to about 49 Hz, which is felt as a thump more than heard as a note.
    thump.sweep = 0.35f;
    thump.sweepTime = 0.08f;
    m.Add(thump, 0.0);
    return m.ToClip("RaceStart", kEffectPeak);
}

AudioClip Running() {
    Mix m = Mix::OneShot();
    // Four footsteps, 0.13 s apart, from 0 to 0.39 s. Even ones fall on the left at full strength
    // and odd ones on the right at 0.8, which gives the run its uneven gait.
    for (int i = 0; i < 4; ++i) {
        const float side = (i % 2 == 0) ? -0.25f : 0.25f;
        const float accent = (i % 2 == 0) ? 1.0f : 0.8f;
        Tone scuff = Make(Wave::Noise, 0.0f, 0.03f, {0.001f, 0.015f, 0.0f, 0.02f}, 0.8f * accent);
        scuff.lowpassHz = 2200.0f;
        scuff.highpassHz = 300.0f;
        scuff.pan = side;
        // A seed of its own for each step keeps the four scuffs from being copies of the same
        // noise.
        scuff.seed = 100u + std::uint32_t(i);
        m.Add(scuff, 0.13 * i);
        Tone step = Make(Wave::Sine, 95.0f, 0.04f, {0.001f, 0.025f, 0.0f, 0.02f}, 0.5f * accent);
        step.sweep = 0.6f;
        step.sweepTime = 0.04f;
        step.pan = side;
        m.Add(step, 0.13 * i);
    }
    return m.ToClip("Running", kEffectPeak);
}

AudioClip RaceReady() {
    Mix m = Mix::OneShot();
    // Each entry is a pitch and a start time. The first beep's 0.12 s gate and 0.05 s release end
    // at 0.17 s, leaving a short gap before the higher and longer second one at 0.2 s.
    const std::array<std::pair<float, double>, 2> beeps = {{{784.0f, 0.0}, {1046.5f, 0.2}}};
    for (std::size_t i = 0; i < beeps.size(); ++i) {
        Tone b = Make(Wave::Pulse, beeps[i].first, i == 0 ? 0.12f : 0.22f,
                      {0.003f, 0.2f, 0.7f, 0.05f}, 0.4f);
        b.lowpassHz = 4000.0f;
        m.Add(b, beeps[i].second);
        // Takes gate and envelope from the pulse, so both layers start and stop together.
        Tone s = Make(Wave::Sine, beeps[i].first, b.gate, b.env, 0.35f);
        m.Add(s, beeps[i].second);
    }
    return m.ToClip("RaceReady", kToneEffectPeak);
}

AudioClip Win() {
    constexpr double kBpm = 150.0;
    // The 1.0 is not a pitch in Hz but a ratio: lay multiplies it by the frequency of each note.
    // The gate is likewise overwritten there.
    Tone brass = Make(Wave::Pulse, 1.0f, 0.1f, {0.005f, 0.2f, 0.6f, 0.08f}, 0.3f);
    brass.lowpassHz = 5000.0f;
    brass.vibratoHz = 6.0f;
    brass.vibratoDepth = 0.004f;
    Tone brass2 = brass;
    brass2.duty = 0.25f;
    // Slightly sharp, so the two brass layers drift against each other: on a 784 Hz note they are
    // about 2.4 Hz apart.
    brass2.freq = 1.003f;
    brass2.gain = 0.15f;
    Tone bass = Make(Wave::Triangle, 1.0f, 0.1f, {0.004f, 0.2f, 0.7f, 0.08f}, 0.35f);
    Tone snare = Make(Wave::Noise, 0.0f, 0.12f, {0.001f, 0.05f, 0.0f, 0.05f}, 0.35f);
    snare.highpassHz = 1000.0f;
    snare.seed = 9;
    // Lengths count sixteenths, a quarter of a beat each. Tune and harmony share one rhythm;
    // changing the lengths of one alone would pull the chords apart.
    const auto tune = ParseNotes("G4:1 C5:1 E5:1 G5:3 E5:1 G5:6");
    const auto harmony = ParseNotes("E4:1 G4:1 C5:1 E5:3 C5:1 E5:6", 0.0, 0.6f);
    const auto bassLine = ParseNotes("C3:3 G2:3 C3:6");
    Mix m = Mix::OneShot();
    const double spb = 60.0 / kBpm;
    // Plays every note through every layer. The layer is copied for each note, so the
    // multiplications do not pile up. At 150 beats a minute a beat is 0.4 s; a note of six
    // sixteenths, 1.5 beats, is held for 1.5 * 0.4 * 0.9 = 0.54 s, the last tenth being left as a
    // gap.
    auto lay = [&](const std::vector<NoteEvent>& notes, const std::vector<Tone>& layers) {
        for (const auto& n : notes) {
            for (Tone t : layers) {
                t.freq *= float(MidiToHz(n.midi));
                t.gate = float(n.beats * spb * 0.9);
                t.gain *= n.velocity;
                m.Add(t, n.beat * spb);
            }
        }
    };
    lay(tune, {brass, brass2});
    lay(harmony, {brass});
    lay(bassLine, {bass});
    // The first four hits fall on the first four notes of the tune; the one at beat 1.5 falls on
    // the last bass note, where the cymbal joins it.
    for (double beat : {0.0, 0.25, 0.5, 0.75, 1.5}) m.Add(snare, beat * spb);
    Tone cymbal = Make(Wave::Noise, 0.0f, 0.4f, {0.001f, 0.25f, 0.0f, 0.3f}, 0.2f);
    cymbal.highpassHz = 5000.0f;
    cymbal.seed = 10;
    m.Add(cymbal, 1.5 * spb);
    return m.ToClip("Win", kEffectPeak);
}

AudioClip TrainingStart() {
    Mix m = Mix::OneShot();
    // A referee's pea whistle: a bright tone with a fast warble and a breath of noise.
    for (auto [start, length] : {std::pair{0.0, 0.14f}, std::pair{0.22, 0.42f}}) {
        // The 26 Hz warble gives the short blast between three and four wobbles and the long one
        // about eleven.
        Tone pea = Make(Wave::Sine, 2850.0f, length, {0.01f, 0.1f, 0.85f, 0.04f}, 0.55f);
        pea.vibratoHz = 26.0f;
        pea.vibratoDepth = 0.035f;
        m.Add(pea, start);
        // An octave above the whistle. As a copy it keeps the same vibrato, so both warble
        // together.
        Tone harmonic = pea;
        harmonic.freq = 5700.0f;
        harmonic.gain = 0.08f;
        m.Add(harmonic, start);
        Tone breath = Make(Wave::Noise, 0.0f, length, {0.01f, 0.1f, 0.8f, 0.04f}, 0.18f);
        breath.highpassHz = 2000.0f;
        breath.lowpassHz = 4500.0f;
        breath.seed = 44;
        m.Add(breath, start);
    }
    return m.ToClip("TrainingStart", kToneEffectPeak);
}

AudioClip Shutter() {
    Mix m = Mix::OneShot();
    Tone open = Make(Wave::Noise, 0.0f, 0.006f, {0.0003f, 0.003f, 0.0f, 0.006f}, 0.8f);
    open.highpassHz = 2500.0f;
    open.seed = 61;
    m.Add(open, 0.0);
    Tone clack = Make(Wave::Triangle, 420.0f, 0.02f, {0.0005f, 0.008f, 0.0f, 0.01f}, 0.5f);
    m.Add(clack, 0.0);
    // The second click comes 70 ms later. Its noise is longer and starts at a lower cutoff, and
    // its clack falls from 420 to 300 Hz, so the closing sounds heavier than the opening.
    Tone close = Make(Wave::Noise, 0.0f, 0.012f, {0.0003f, 0.006f, 0.0f, 0.01f}, 0.7f);
    close.highpassHz = 1200.0f;
    close.lowpassHz = 7000.0f;
    close.seed = 62;
    m.Add(close, 0.07);
    Tone clack2 = clack;
    clack2.freq = 300.0f;
    m.Add(clack2, 0.07);
    return m.ToClip("Shutter", kEffectPeak);
}

AudioClip GuestSound() {
    Mix m = Mix::OneShot();
    constexpr double kLength = 2.4;
    // The roar: band-passed noise swelling in and dying away, in two decorrelated halves.
    for (int side = 0; side < 2; ++side) {
        Tone roar = Make(Wave::Noise, 0.0f, 1.2f, {0.6f, 2.0f, 0.8f, 0.9f}, 0.35f);
        roar.highpassHz = 350.0f;
        roar.lowpassHz = 1800.0f;
        roar.pan = side == 0 ? -0.7f : 0.7f;
        // Different seeds, 200 and 201, make the left and right noise independent; with equal
        // seeds the roar would collapse into the middle.
        roar.seed = 200u + std::uint32_t(side);
        m.Add(roar, 0.0);
    }
    // A few rising "whoo" voices give the roar a human colour.
    const std::array<float, 5> voices = {330.0f, 415.0f, 494.0f, 370.0f, 554.0f};
    for (std::size_t i = 0; i < voices.size(); ++i) {
        // The voices enter 80 ms apart and are spread from -0.8 to 0.8. Their vibrato runs from
        // 5.0 to 7.8 Hz, so they do not wobble in unison and are heard as separate people. Each
        // slides up by a quarter, the first from 330 to about 412 Hz.
        Tone v = Make(Wave::Saw, voices[i], 0.7f, {0.25f, 0.5f, 0.6f, 0.5f}, 0.05f);
        v.sweep = 1.25f;
        v.sweepTime = 0.5f;
        v.vibratoHz = 5.0f + float(i) * 0.7f;
        v.vibratoDepth = 0.012f;
        v.lowpassHz = 1400.0f;
        v.pan = -0.8f + 0.4f * float(i);
        m.Add(v, 0.15 + 0.08 * double(i));
    }
    // Applause: many short claps, denser at the height of the swell.
    Random rng{12345u};
    auto uniform = [&] { return rng.Uniform(); };
    double t = 0.0;
    std::uint32_t seed = 300;
    while (t < kLength - 0.1) {
        // Rises from 0 to 1 over the first 0.7 s, then falls by 0.5 a second: at 1.7 s it is 0.5.
        // The floor of 0.15 matters only if the clip is made longer.
        const double swell = t < 0.7 ? t / 0.7 : std::max(0.15, 1.0 - (t - 0.7) / 2.0);
        Tone clap = Make(Wave::Noise, 0.0f, 0.008f, {0.0005f, 0.006f, 0.0f, 0.012f},
                         0.25f + 0.25f * uniform());
        clap.highpassHz = 900.0f + 900.0f * uniform();
        clap.lowpassHz = 5000.0f;
        clap.pan = 2.0f * uniform() - 1.0f;
        clap.seed = seed++;
        m.Add(clap, t);
        // Divides the gap by the swell, so claps crowd together at the height. A middling draw of
        // 0.5 gives 0.019 s at full swell and 0.095 s at the quietest. The floor of 0.2 also
        // prevents a division by zero, since the swell is 0 at the start.
        t += (0.004 + 0.03 * uniform()) / std::max(0.2, swell);
    }
    return m.ToClip("GuestSound", kEffectPeak);
}

// --- Music ---------------------------------------------------------------------------------

using Chord = std::array<int, 4>;  // MIDI notes, low to high

// The frequency of 1.0 is a ratio to the note played, as in the other pitched instruments below;
// the drums give real frequencies instead and pass false at the end.
Instrument Lead(float duty, float gain, float vibrato = 0.004f) {
    Tone main = Make(Wave::Pulse, 1.0f, 0.1f, {0.004f, 0.25f, 0.55f, 0.05f}, gain);
    main.duty = duty;
    main.lowpassHz = 6500.0f;
    main.vibratoHz = 5.5f;
    main.vibratoDepth = vibrato;
    Tone chorus = main;  // a slightly detuned double widens the lead
    chorus.freq = 1.004f;
    chorus.gain = gain * 0.35f;
    // Picks a duty that differs from the main voice's: a lead at 0.25 or 0.125 is doubled at 0.5,
    // and one at 0.5 is doubled at 0.25. The double therefore differs in colour as well as in
    // tuning.
    chorus.duty = duty < 0.3f ? 0.5f : 0.25f;
    chorus.pan = 0.25f;
    return {{main, chorus}, true};
}

Instrument SoftLead(float gain) {
    Tone flute = Make(Wave::Triangle, 1.0f, 0.1f, {0.02f, 0.4f, 0.7f, 0.12f}, gain);
    flute.vibratoHz = 4.8f;
    flute.vibratoDepth = 0.005f;
    // Ratio 2 puts this layer an octave above the flute, at a quarter of its gain, for a little
    // brightness.
    Tone air = Make(Wave::Sine, 2.0f, 0.1f, {0.02f, 0.3f, 0.4f, 0.12f}, gain * 0.25f);
    return {{flute, air}, true};
}

Instrument PulseBass(float gain, float cutoff = 1400.0f) {
    Tone b = Make(Wave::Pulse, 1.0f, 0.1f, {0.002f, 0.12f, 0.6f, 0.03f}, gain);
    b.lowpassHz = cutoff;
    // The triangle at the same pitch is not filtered by the cutoff, so the fundamental keeps its
    // weight when a song darkens the pulse.
    Tone sub = Make(Wave::Triangle, 1.0f, 0.1f, {0.002f, 0.2f, 0.8f, 0.03f}, gain * 0.8f);
    return {{b, sub}, true};
}

// The cutoff has no default: the training and race songs raise it with the tempo, from 900 through
// 1100 to 1300 Hz.
Instrument SawBass(float gain, float cutoff) {
    Tone b = Make(Wave::Saw, 1.0f, 0.1f, {0.002f, 0.09f, 0.45f, 0.03f}, gain);
    b.lowpassHz = cutoff;
    Tone sub = Make(Wave::Triangle, 1.0f, 0.1f, {0.002f, 0.2f, 0.8f, 0.03f}, gain * 0.7f);
    return {{b, sub}, true};
}

Instrument SineBass(float gain) {
    return {{Make(Wave::Sine, 1.0f, 0.1f, {0.01f, 0.6f, 0.7f, 0.12f}, gain),
             Make(Wave::Triangle, 2.0f, 0.1f, {0.01f, 0.3f, 0.3f, 0.12f}, gain * 0.2f)},
            true};
}

Instrument Pluck(float duty, float gain, float pan) {
    Tone p = Make(Wave::Pulse, 1.0f, 0.1f, {0.002f, 0.07f, 0.1f, 0.04f}, gain);
    p.duty = duty;
    p.lowpassHz = 5000.0f;
    p.pan = pan;
    return {{p}, true};
}

Instrument Bell(float gain, float pan) {
    Tone b = Make(Wave::Sine, 1.0f, 0.1f, {0.003f, 0.35f, 0.15f, 0.2f}, gain);
    b.pan = pan;
    // Three times the pitch, an octave and a fifth up, at a fifth of the gain. It fades sooner
    // than the main sine, so it colours the strike and not the ring.
    Tone glass = Make(Wave::Sine, 3.0f, 0.1f, {0.002f, 0.12f, 0.0f, 0.1f}, gain * 0.2f);
    glass.pan = pan;
    return {{b, glass}, true};
}

// A fixed pitch in Hz, not a ratio: the body falls from 150 to 45 Hz within 55 ms, and the noise
// click marks the onset.
Instrument Kick(float gain) {
    Tone body = Make(Wave::Sine, 150.0f, 0.13f, {0.001f, 0.07f, 0.0f, 0.03f}, gain);
    body.sweep = 0.3f;
    body.sweepTime = 0.055f;
    Tone click = Make(Wave::Noise, 0.0f, 0.005f, {0.0005f, 0.003f, 0.0f, 0.004f}, gain * 0.25f);
    click.lowpassHz = 3000.0f;
    click.seed = 1;
    return {{body, click}, false};
}

Instrument Snare(float gain) {
    Tone rattle = Make(Wave::Noise, 0.0f, 0.14f, {0.001f, 0.05f, 0.0f, 0.04f}, gain);
    rattle.highpassHz = 900.0f;
    rattle.lowpassHz = 8000.0f;
    rattle.seed = 2;
    // The pitched skin drops from 190 to about 142 Hz under the noise, which makes the hit sound
    // like a drum and not just a hiss.
    Tone skin = Make(Wave::Triangle, 190.0f, 0.06f, {0.001f, 0.03f, 0.0f, 0.02f}, gain * 0.9f);
    skin.sweep = 0.75f;
    skin.sweepTime = 0.04f;
    return {{rattle, skin}, false};
}

Instrument HiHat(float gain, float decay, float pan = 0.15f) {
    // The gate follows the decay, so one function gives both hats: a decay of 0.012 is held for
    // 0.03 s and sounds closed, 0.07 is held for 0.175 s and sounds open.
    Tone h = Make(Wave::Noise, 0.0f, decay * 2.5f, {0.0005f, decay, 0.0f, 0.01f}, gain);
    h.highpassHz = 7000.0f;
    h.pan = pan;
    h.seed = 3;
    return {{h}, false};
}

Instrument Shaker(float gain) {
    // The slow 12 ms attack softens the start; the other noise drums here reach full level within
    // about 1 ms.
    Tone s = Make(Wave::Noise, 0.0f, 0.05f, {0.012f, 0.025f, 0.0f, 0.02f}, gain);
    s.highpassHz = 5000.0f;
    s.lowpassHz = 11000.0f;
    s.pan = -0.2f;
    s.seed = 4;
    return {{s}, false};
}

Instrument Crash(float gain) {
    Tone c = Make(Wave::Noise, 0.0f, 0.8f, {0.001f, 0.4f, 0.0f, 0.4f}, gain);
    c.highpassHz = 4500.0f;
    c.seed = 6;
    return {{c}, false};
}

// One melody bar per string; bar i starts at beat 4i.
std::vector<NoteEvent> Melody(const std::vector<std::string_view>& bars, float velocity = 1.0f,
                              int transpose = 0) {
    std::vector<NoteEvent> notes;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // The start of a bar comes from its index, not from the previous bar's length, so each
        // string should add up to 16 sixteenths: "A5:6 G5:2 F5:4 C5:4" does. A longer one would
        // run into the next bar. The transposition is in semitones.
        for (NoteEvent n : ParseNotes(bars[i], 4.0 * double(i), velocity)) {
            n.midi += transpose;
            notes.push_back(n);
        }
    }
    return notes;
}

// A quieter copy of a line, later in time: a cheap echo that wraps with the loop like any note.
std::vector<NoteEvent> Echo(const std::vector<NoteEvent>& notes, double delayBeats,
                            float velocity) {
    std::vector<NoteEvent> echo;
    for (NoteEvent n : notes) {
        // The time may pass the end of the loop: in an eight-bar song a note at beat 31 delayed by
        // 1.5 lands on 32.5, which wraps to 0.5.
        n.beat += delayBeats;
        n.velocity *= velocity;
        echo.push_back(n);
    }
    return echo;
}

// Each step of `pattern` (sixteenths) names a chord tone 0-3, '+' adds an octave to the next
// digit, '.' rests; repeated over each bar's chord.
std::vector<NoteEvent> ChordLine(const std::vector<Chord>& chords, std::string_view pattern,
                                 double stepBeats, double noteBeats, float velocity,
                                 int octave = 0) {
    std::vector<NoteEvent> notes;
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        // With the chord {48, 60, 64, 67}, "0.+0." and quarter-beat steps, the first 0 gives note
        // 48 at beat 0, and +0 gives note 60 at beat 0.5. A '+' takes no time of its own, so a
        // pattern fills a bar when it has 16 characters without counting the plus signs.
        int step = 0;
        bool up = false;
        for (char c : pattern) {
            if (c == '+') {
                up = true;
                continue;
            }
            if (c >= '0' && c <= '3') {
                const int midi = chords[bar][std::size_t(c - '0')] + 12 * octave + (up ? 12 : 0);
                notes.push_back({4.0 * double(bar) + step * stepBeats, noteBeats, midi, velocity});
            }
            // Clears the octave after each step, rests included, so a '+' reaches no further than
            // the character that follows it.
            up = false;
            ++step;
        }
    }
    return notes;
}

// Chord stabs: every tone of the bar's chord at the hit steps of `steps`.
std::vector<NoteEvent> Stabs(const std::vector<Chord>& chords, std::string_view steps,
                             double noteBeats, float velocity, int fromTone = 1) {
    std::vector<NoteEvent> notes;
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        // Starts at the second chord tone by default, leaving the lowest to the bass line. The
        // velocity of the step scales the velocity passed in.
        for (const NoteEvent& hit : ParseSteps(steps, 1, 4.0 * double(bar))) {
            for (int tone = fromTone; tone < 4; ++tone)
                notes.push_back(
                    {hit.beat, noteBeats, chords[bar][std::size_t(tone)], velocity * hit.velocity});
        }
    }
    return notes;
}

std::vector<NoteEvent> Drums(std::string_view barSteps, int bars) {
    return ParseSteps(barSteps, bars);
}

Song RoomMusic() {
    // Calm: a slow, warm F major walk with a triangle flute over a bell arpeggio.
    Song s{"room", 92.0, 4, 8, {}};
    // One chord a bar, eight in all. The melody strings and the bar counts given to Drums have to
    // match this number, or parts would fall silent or run past the loop's 32 beats.
    const std::vector<Chord> chords = {{53, 60, 64, 69}, {52, 59, 62, 67}, {50, 57, 60, 65},
                                       {48, 55, 60, 64}, {46, 53, 57, 62}, {45, 52, 55, 60},
                                       {43, 50, 53, 58}, {48, 55, 58, 64}};
    const auto tune = Melody({"A5:6 G5:2 F5:4 C5:4", "D5:4 E5:4 G5:8", "F5:6 E5:2 D5:4 A4:4",
                              "E5:4 D5:2 C5:2 G5:8", "D6:6 C6:2 A5:4 F5:4", "E5:4 G5:4 C6:8",
                              "Bb5:6 A5:2 G5:4 F5:4", "E5:4 G5:4 C6:4 Bb5:4"});
    s.tracks.push_back({SoftLead(0.3f), tune});
    // The velocity stays at 1.0 here; the echo is quieter because its instrument has a gain of
    // 0.09 against 0.3.
    s.tracks.push_back({SoftLead(0.09f), Echo(tune, 1.5, 1.0f)});
    s.tracks.push_back(
        {Bell(0.16f, -0.3f), ChordLine(chords, "0.1.2.3.2.1.2.3.", 0.25, 0.6, 1.0f)});
    std::vector<NoteEvent> bass;
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        // The root an octave down for 2.5 beats, then the fifth above it for 1.5, which fills the
        // bar. For the first chord that is 53 - 12 = 41, then 53 - 5 = 48.
        bass.push_back({4.0 * double(bar), 2.5, chords[bar][0] - 12, 1.0f});
        bass.push_back({4.0 * double(bar) + 2.5, 1.5, chords[bar][0] - 5, 0.8f});
    }
    s.tracks.push_back({SineBass(0.35f), bass});
    s.tracks.push_back({Kick(0.3f), Drums("x.........x.....", 8)});
    s.tracks.push_back({Shaker(0.3f), Drums("..o...x...o...x.", 8)});
    return s;
}

Song TrainingMusic() {
    // Steady and motivating: four on the floor in A minor, off-beat stabs, a driving bass.
    Song s{"training", 124.0, 4, 8, {}};
    const std::vector<Chord> chords = {{45, 57, 60, 64}, {41, 57, 60, 65}, {48, 55, 60, 64},
                                       {43, 55, 59, 62}, {45, 57, 60, 64}, {41, 57, 60, 65},
                                       {43, 55, 59, 62}, {40, 56, 59, 64}};
    const auto tune =
        Melody({"A4:3 C5:3 E5:2 D5:2 C5:2 B4:2 C5:2", "A4:3 C5:3 F5:2 E5:4 C5:4",
                "G4:3 C5:3 E5:2 G5:4 E5:2 D5:2", "D5:3 B4:3 G4:2 B4:2 D5:2 G5:4",
                "A5:3 G5:3 E5:2 D5:2 E5:2 C5:2 A4:2", "C5:3 F5:3 A5:2 G5:4 F5:2 E5:2",
                "D5:3 G5:3 B5:2 A5:2 G5:2 F5:2 D5:2", "E5:2 G#5:2 B5:4 G#5:2 E5:2 D5:2 B4:2"});
    s.tracks.push_back({Lead(0.5f, 0.24f), tune});
    s.tracks.push_back({Lead(0.5f, 0.07f), Echo(tune, 0.75, 1.0f)});
    // The stabs fall on steps 2, 6, 10 and 14, halfway between the kicks on steps 0, 4, 8 and 12.
    s.tracks.push_back({Pluck(0.25f, 0.09f, 0.3f), Stabs(chords, "..x...x...x...x.", 0.2, 1.0f)});
    s.tracks.push_back(
        {SawBass(0.26f, 900.0f), ChordLine(chords, "0.0.0.0.0.0.+0.0.", 0.25, 0.4, 1.0f)});
    s.tracks.push_back({Kick(0.45f), Drums("x...x...x...x...", 8)});
    s.tracks.push_back({Snare(0.38f), Drums("....x.......x...", 8)});
    // Two hats share the pattern's space: the short one keeps time on every second step, while the
    // longer one, panned left, marks the off-beats together with the stabs.
    s.tracks.push_back({HiHat(0.3f, 0.012f), Drums("x.o.x.o.x.o.x.o.", 8)});
    s.tracks.push_back({HiHat(0.16f, 0.07f, -0.2f), Drums("..x...x...x...x.", 8)});
    return s;
}

Song MenuMusic() {
    // Cheerful and catchy: a bouncy C major tune, octave bass and a bell arpeggio.
    Song s{"menu", 136.0, 4, 8, {}};
    // The first number of each chord is its bass note and the other three form a close chord above
    // it; the bell pattern uses tones 1 to 3 and so stays clear of the bass.
    const std::vector<Chord> chords = {{48, 60, 64, 67}, {45, 57, 60, 64}, {41, 57, 60, 65},
                                       {43, 55, 59, 62}, {48, 60, 64, 67}, {45, 57, 60, 64},
                                       {41, 57, 60, 65}, {43, 55, 59, 65}};
    const auto tune =
        Melody({"E5:2 G5:2 C6:3 B5:1 A5:2 G5:2 E5:4", "A5:2 C6:2 E6:4 D6:2 C6:2 A5:4",
                "F5:2 A5:2 C6:2 F6:2 E6:2 D6:2 C6:4", "D6:3 C6:1 B5:2 A5:2 G5:8",
                "E5:2 G5:2 C6:3 B5:1 A5:2 G5:2 E6:4", "E6:2 D6:2 C6:2 A5:2 C6:2 D6:2 E6:4",
                "F6:2 E6:2 D6:2 C6:2 A5:2 C6:2 D6:4", "B5:2 C6:2 D6:2 G6:2 F6:1 E6:1 D6:2 B5:4"});
    s.tracks.push_back({Lead(0.25f, 0.24f), tune});
    s.tracks.push_back({Lead(0.125f, 0.06f), Echo(tune, 0.75, 1.0f)});
    s.tracks.push_back(
        {Bell(0.09f, 0.35f), ChordLine(chords, "1.2.3.+1.1.2.3.+1.", 0.25, 0.3, 1.0f)});
    s.tracks.push_back(
        {PulseBass(0.22f), ChordLine(chords, "0.+0.0.+0.0.+0.0.+0.", 0.25, 0.4, 1.0f)});
    s.tracks.push_back({Kick(0.42f), Drums("x.......x.x.....", 8)});
    s.tracks.push_back({Snare(0.36f), Drums("....x.......x...", 8)});
    s.tracks.push_back({HiHat(0.28f, 0.012f), Drums("x.o.x.o.x.o.x.oo", 8)});
    return s;
}

Song RaceFirstMusic() {
    // Early races: bright D major at a brisk tempo.
    Song s{"race_first", 148.0, 4, 8, {}};
    const std::vector<Chord> chords = {{50, 62, 66, 69}, {47, 59, 62, 66}, {43, 59, 62, 67},
                                       {45, 57, 61, 64}, {50, 62, 66, 69}, {47, 59, 62, 66},
                                       {43, 59, 62, 67}, {45, 57, 61, 64}};
    const auto tune =
        Melody({"F#5:2 A5:2 D6:2 A5:2 F#5:2 A5:2 D6:2 E6:2", "F#6:4 E6:2 D6:2 B5:4 D6:4",
                "G5:2 B5:2 D6:2 B5:2 G5:2 B5:2 D6:2 G6:2", "E6:4 C#6:2 A5:2 E6:2 F#6:2 E6:4",
                "F#6:2 E6:2 D6:2 A5:2 F#5:2 A5:2 D6:4", "D6:2 C#6:2 B5:2 F#5:2 B5:2 C#6:2 D6:4",
                "B5:2 D6:2 G6:4 F#6:2 E6:2 D6:4", "C#6:2 D6:2 E6:2 A6:2 G6:2 F#6:2 E6:2 C#6:2"});
    s.tracks.push_back({Lead(0.5f, 0.22f), tune});
    s.tracks.push_back({Lead(0.25f, 0.06f), Echo(tune, 0.75, 1.0f)});
    // Hits on steps 2, 5, 10 and 13, that is beats 0.5, 1.25, 2.5 and 3.25, so the chords push
    // against the even kick.
    s.tracks.push_back({Pluck(0.125f, 0.08f, -0.3f), Stabs(chords, "..x..x....x..x..", 0.2, 1.0f)});
    s.tracks.push_back(
        {PulseBass(0.22f, 1200.0f), ChordLine(chords, "0.0.+0.0.0.0.+0.0.", 0.25, 0.4, 1.0f)});
    s.tracks.push_back({Kick(0.45f), Drums("x...x...x...x...", 8)});
    s.tracks.push_back({Snare(0.38f), Drums("....x.......x...", 8)});
    s.tracks.push_back({HiHat(0.28f, 0.012f), Drums("x.x.x.x.x.x.x.x.", 8)});
    // A single step in a single bar: the crash sounds once, at the start of the loop, and not in
    // each bar as the other drums do.
    s.tracks.push_back({Crash(0.18f), ParseSteps("x", 1)});
    return s;
}

Song RaceMiddleMusic() {
    // Middle levels: E minor, faster, sixteenth hats and a saw bass.
    Song s{"race_middle", 160.0, 4, 8, {}};
    const std::vector<Chord> chords = {{40, 59, 64, 67}, {48, 60, 64, 67}, {50, 62, 66, 69},
                                       {47, 59, 63, 66}, {40, 59, 64, 67}, {48, 60, 64, 67},
                                       {50, 62, 66, 69}, {47, 59, 63, 66}};
    const auto tune = Melody(
        {"E5:2 E5:1 G5:1 B5:2 E6:2 D6:2 B5:2 G5:2 A5:2", "G5:2 E5:2 C5:2 E5:2 G5:2 C6:2 B5:2 G5:2",
         "F#5:2 A5:2 D6:2 F#6:2 E6:2 D6:2 A5:2 F#5:2", "D#6:4 B5:2 F#5:2 A5:2 B5:2 D#6:2 F#6:2",
         "G6:2 F#6:1 E6:1 D6:2 B5:2 E6:2 B5:2 G5:2 B5:2", "C6:2 B5:1 A5:1 G5:2 E5:2 G5:2 C6:2 E6:4",
         "D6:2 C6:1 B5:1 A5:2 F#5:2 A5:2 D6:2 F#6:4",
         "F#6:2 E6:2 D#6:2 B5:2 A5:2 F#5:2 D#5:2 B4:2"});
    s.tracks.push_back({Lead(0.25f, 0.22f), tune});
    s.tracks.push_back({Lead(0.125f, 0.06f), Echo(tune, 0.75, 1.0f)});
    s.tracks.push_back(
        {Pluck(0.5f, 0.07f, 0.3f), ChordLine(chords, "1.2.3.2.1.2.3.2.", 0.25, 0.2, 1.0f)});
    s.tracks.push_back(
        {SawBass(0.25f, 1100.0f), ChordLine(chords, "0.0.+00.0.0.+00.0.", 0.25, 0.22, 1.0f)});
    // The kick leaves out the beats where the snare plays and adds a pickup on step 10; the other
    // two race songs keep a kick on every beat.
    s.tracks.push_back({Kick(0.45f), Drums("x.....x...x.....", 8)});
    s.tracks.push_back({Snare(0.4f), Drums("....x.......x...", 8)});
    s.tracks.push_back({HiHat(0.26f, 0.01f), Drums("xoxoxoxoxoxoxoxo", 8)});
    s.tracks.push_back({Crash(0.18f), ParseSteps("x", 1)});
    return s;
}

Song RaceFinalMusic() {
    // Final levels: C minor at full tilt, running arpeggio and a fill into the loop.
    Song s{"race_final", 172.0, 4, 8, {}};
    const std::vector<Chord> chords = {{48, 60, 63, 67}, {44, 60, 63, 68}, {46, 58, 62, 65},
                                       {43, 59, 62, 67}, {48, 60, 63, 67}, {44, 60, 63, 68},
                                       {46, 58, 62, 65}, {43, 59, 62, 67}};
    // Written an octave above where it sounds: the -12 at the end lowers each note, so the C7 in
    // the fifth bar plays as C6.
    const auto tune = Melody(
        {"C6:3 G5:3 Eb6:2 D6:2 C6:2 G5:2 Bb5:2", "C6:3 Ab5:3 Eb5:2 Ab5:2 C6:2 Eb6:2 F6:2",
         "D6:3 Bb5:3 F5:2 Bb5:2 D6:2 F6:2 D6:2", "B5:4 D6:4 G6:4 F6:2 D6:2",
         "G6:3 F6:3 Eb6:2 D6:2 Eb6:2 G6:2 C7:2", "C7:3 Bb6:3 Ab6:2 G6:2 Ab6:2 Eb6:2 C6:2",
         "D6:2 F6:2 Bb6:2 F6:2 D6:2 F6:2 Bb6:2 D7:2", "B6:2 G6:2 D6:2 B5:2 G5:2 B5:2 D6:2 F6:2"},
        1.0f, -12);
    s.tracks.push_back({Lead(0.5f, 0.22f), tune});
    s.tracks.push_back({Lead(0.25f, 0.07f), Echo(tune, 0.75, 1.0f)});
    s.tracks.push_back(
        {Pluck(0.125f, 0.07f, -0.35f), ChordLine(chords, "1230+1230+1230+1230", 0.25, 0.2, 1.0f)});
    s.tracks.push_back(
        {SawBass(0.25f, 1300.0f), ChordLine(chords, "0.0+00.0+00.0+00.0+0", 0.25, 0.2, 1.0f)});
    s.tracks.push_back({Kick(0.47f), Drums("x...x...x...x...", 8)});
    // The plain pattern covers seven bars. The eighth begins at beat 7 * 4 = 28 and has its own
    // steps, whose last four hits, from beat 31 on, lead back into the start of the loop.
    std::vector<NoteEvent> snare = Drums("....x.......x...", 7);
    for (const NoteEvent& n : ParseSteps("....x.......xoxx", 1, 28.0)) snare.push_back(n);
    s.tracks.push_back({Snare(0.4f), snare});
    s.tracks.push_back({HiHat(0.26f, 0.01f), Drums("xoxoxoxoxoxoxoxo", 8)});
    s.tracks.push_back({Crash(0.2f), ParseSteps("x", 1)});
    return s;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The names are those of the clips, in the order SynthesizeEffects returns them; a new
// effect has to be added in both places.
const std::vector<std::string>& EffectNames() {
    static const std::vector<std::string> names = {
        "ButtonOn",      "ButtonBack", "ButtonRaceSuc", "ButtonRaceMiss", "LevelUp",
        "Purchase",      "RaceStart",  "Running",       "RaceReady",      "Win",
        "TrainingStart", "Shutter",    "GuestSound"};
    return names;
}

const std::vector<std::string>& MusicNames() {
    // Listed in the order of MusicSongs, final race before first, and spelled as in each Song.
    static const std::vector<std::string> names = {"room",       "training",    "menu",
                                                   "race_final", "race_middle", "race_first"};
    return names;
}

std::vector<AudioClip> SynthesizeEffects() {
    return {ButtonOn(),      ButtonBack(), ButtonRaceSuc(), ButtonRaceMiss(), LevelUp(),
            Purchase(),      RaceStart(),  Running(),       RaceReady(),      Win(),
            TrainingStart(), Shutter(),    GuestSound()};
}

std::vector<Song> MusicSongs() {
    return {RoomMusic(),      TrainingMusic(),   MenuMusic(),
            RaceFinalMusic(), RaceMiddleMusic(), RaceFirstMusic()};
}

std::vector<AudioClip> SynthesizeMusic() {
    // The loops are independent, so they render side by side; each result is deterministic.
    const std::vector<Song> songs = MusicSongs();
    // Declared after the songs and so destroyed before them. Futures from std::async wait for
    // their task on destruction, so even when a get throws, no job is left reading a song that has
    // gone.
    std::vector<std::future<AudioClip>> jobs;
    jobs.reserve(songs.size());
    for (const Song& song : songs)
        jobs.push_back(
            std::async(std::launch::async, [&song] { return RenderLoop(song, kMusicPeak); }));
    std::vector<AudioClip> clips;
    clips.reserve(songs.size());
    // Collected in starting order, so the clips keep the order of the songs whichever loop
    // finishes first. An exception thrown while rendering comes out here.
    for (auto& job : jobs) clips.push_back(job.get());
    return clips;
}

ClipExport ExportGameSounds(const std::filesystem::path& folder) {
    // Renders everything afresh on each call, the effects one after another and then the loops in
    // parallel; effects are passed under "se" and music under "bgm".
    return ExportClips(folder, {{"se", SynthesizeEffects()}, {"bgm", SynthesizeMusic()}});
}
