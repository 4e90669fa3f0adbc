/*
 * Renders tones into a stereo float buffer and turns note patterns into looping 16-bit clips.
 * ParseNotes and ParseSteps make NoteEvents from text; RenderLoop turns each note into one Tone
 * per instrument layer and adds it through Mix::AddAtFrame, which picks the RenderTone instance
 * for the waveform. Overlapping tones simply sum as floats, with no limit on the level until
 * ToClip scales the loudest sample to the requested peak. Noise comes from a seeded generator, so
 * a tone sounds the same on each render.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace engine::audio {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A table sine is several times cheaper than std::sin and plenty accurate for 16-bit output.
constexpr int kSineSize = 4096;
// Built on first use. The extra last entry lets FastSin read t[i + 1] when i is 4095.
const std::array<float, kSineSize + 1>& SineTable() {
    static const auto table = [] {
        std::array<float, kSineSize + 1> t{};
        for (int i = 0; i <= kSineSize; ++i) t[i] = float(std::sin(kTwoPi * i / kSineSize));
        return t;
    }();
    return table;
}

// Interpolates linearly between table entries. The phase must be in [0, 1), or the index leaves
// the table; callers wrap it after each step. Phase 0.25 gives index 1024, where the sine is 1.
inline float FastSin(double phase01) {
    const auto& t = SineTable();
    const double x = phase01 * kSineSize;
    const int i = int(x);
    const float f = float(x - i);
    return t[i] + (t[i + 1] - t[i]) * f;
}

// Band-limited step correction: removes most of the aliasing of the naive pulse and saw.
inline double PolyBlep(double t, double dt) {
    // t is the phase since the jump and dt the phase per frame, so only about one frame on each
    // side of a jump is corrected. The result goes from -1 to 0 after the jump and from 0 to 1
    // before it. With dt 0.01, t 0.005 gives 0.5 + 0.5 - 0.25 - 1 = -0.25.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

inline float OnePoleCoefficient(double hz) {
    // Gives the share of the remaining distance a one-pole filter covers per frame. The cutoff is
    // capped just below half the sample rate, which keeps the result at or below about 0.94.
    return float(1.0 - std::exp(-kTwoPi * std::min(hz, 0.45 * kSampleRate) / kSampleRate));
}

// The state must not be zero: the shifts and xors would leave it at zero forever. Next() scales it
// to about -1..1.
struct Xorshift {
    std::uint32_t s;
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s) * (2.0f / 4294967295.0f) - 1.0f;
    }
};

}  // namespace

// --- Mix -----------------------------------------------------------------------------------

namespace {

// The oscillator is a template parameter so that the per-sample loop carries no switch.
template <Wave W>
void RenderTone(std::vector<float>& data, bool wrap, const Tone& tone, std::int64_t startFrame) {
    // Adds the tone to what the buffer already holds, as interleaved left and right samples, two
    // floats per frame.
    const double sr = kSampleRate;
    // At least one frame each for gate and release, so the divisions by releaseFrames below are
    // defined and the release has a level to start from.
    const std::int64_t gateFrames = std::max<std::int64_t>(1, std::llround(tone.gate * sr));
    const std::int64_t releaseFrames =
        std::max<std::int64_t>(1, std::llround(tone.env.release * sr));
    const std::int64_t total = gateFrames + releaseFrames;

    std::int64_t frames = std::int64_t(data.size() / 2);
    // A wrapping buffer keeps its length: a tail past the end continues at the start, and a start
    // of -1 in 100 frames becomes 99. Otherwise a negative start moves to 0 and the buffer grows
    // to hold the whole tone.
    if (wrap) {
        if (frames == 0) return;
        startFrame %= frames;
        if (startFrame < 0) startFrame += frames;
    } else {
        if (startFrame < 0) startFrame = 0;
        if (startFrame + total > frames) {
            frames = startFrame + total;
            data.resize(std::size_t(frames) * 2, 0.0f);
        }
    }

    // Equal-power pan, normalised so that a centred tone has unit gain on both sides.
    const double angle = (std::clamp(tone.pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
    // Pan 0 gives an angle of 45 degrees and 0.707 * 1.414 = 1 on both sides; pan -1 gives 1.414
    // on the left and 0 on the right.
    const float gainL = float(tone.gain * std::cos(angle) * std::numbers::sqrt2);
    const float gainR = float(tone.gain * std::sin(angle) * std::numbers::sqrt2);

    double phase = 0.0;
    double inc = tone.freq / sr;
    const std::int64_t sweepFrames = std::llround(tone.sweepTime * sr);
    // The per-frame factor that, applied sweepFrames times, multiplies the frequency by
    // tone.sweep: a sweep of 2 ends an octave up and stays there. A sweep of zero or less leaves
    // the pitch alone, as it has no usable root.
    const double sweepStep = sweepFrames > 0 && tone.sweep > 0.0f
                                 ? std::pow(double(tone.sweep), 1.0 / sweepFrames)
                                 : 1.0;
    double vibPhase = 0.0;
    const double vibInc = tone.vibratoHz / sr;
    const float duty = std::clamp(tone.duty, 0.01f, 0.99f);
    // The average of a pulse that is 1 for the duty part and -1 for the rest: duty 0.25 gives
    // -0.5.
    const double pulseMean = 2.0 * duty - 1.0;

    // A zero seed is replaced, since Xorshift can't leave zero.
    Xorshift rng{tone.seed ? tone.seed : 0x9e3779b9u};
    float held = rng.Next();
    double noisePhase = 0.0;
    const double noiseInc = tone.noiseHz / sr;

    const bool lowpass = tone.lowpassHz > 0.0f;
    double cutoff = tone.lowpassHz;
    // Spread over gate and release together, so the cutoff approaches lowpassHz * lowpassSweep as
    // the tone ends.
    const double cutoffStep = lowpass && tone.lowpassSweep != 1.0f && tone.lowpassSweep > 0.0f
                                  ? std::pow(double(tone.lowpassSweep), 1.0 / double(total))
                                  : 1.0;
    float lpA = lowpass ? OnePoleCoefficient(cutoff) : 1.0f;
    float lp1 = 0.0f, lp2 = 0.0f;
    const bool highpass = tone.highpassHz > 0.0f;
    const float hpA = highpass ? OnePoleCoefficient(tone.highpassHz) : 0.0f;
    float hpState = 0.0f;

    const std::int64_t attackFrames = std::max<std::int64_t>(1, std::llround(tone.env.attack * sr));
    const float sustain = std::clamp(tone.env.sustain, 0.0f, 1.0f);
    // Decay is a time constant: after env.decay seconds the part above sustain has shrunk to about
    // 37%. Zero gives a step of 0, which drops to sustain on the first frame after the attack.
    const float decayStep =
        tone.env.decay > 0.0f ? float(std::exp(-1.0 / (double(tone.env.decay) * sr))) : 0.0f;
    float decayPart = 1.0f;
    float level = 0.0f;
    float releaseFrom = 0.0f;

    std::int64_t index = startFrame;
    // Taken only after the resize above, which may move the samples.
    float* out = data.data();
    for (std::int64_t i = 0; i < total; ++i) {
        // The level rises in a line, decays towards sustain, then falls in a line to zero once the
        // gate closes.
        if (i < attackFrames && i < gateFrames) {
            level = float(i) / float(attackFrames);
        } else if (i < gateFrames) {
            decayPart *= decayStep;
            level = sustain + (1.0f - sustain) * decayPart;
        } else {
            // Release starts from the level actually reached, so a gate shorter than the attack
            // doesn't jump. With 100 attack frames and 50 gate frames it falls from 0.49.
            if (i == gateFrames) releaseFrom = level;
            level = releaseFrom * (1.0f - float(i - gateFrames) / float(releaseFrames));
        }

        double step = inc;
        if (vibInc > 0.0) {
            // Depth is a fraction of the current frequency: 0.01 swings it 1% up and down. Only
            // this frame's step changes, so the sweep in inc isn't disturbed.
            step *= 1.0 + tone.vibratoDepth * FastSin(vibPhase);
            vibPhase += vibInc;
            if (vibPhase >= 1.0) vibPhase -= 1.0;
        }
        float v = 0.0f;
        if constexpr (W == Wave::Sine) {
            v = FastSin(phase);
        } else if constexpr (W == Wave::Triangle) {
            // Shifted a quarter cycle so that, like the sine, it starts at zero.
            double t = phase + 0.75;
            if (t >= 1.0) t -= 1.0;
            v = float(4.0 * std::fabs(t - 0.5) - 1.0);
        } else if constexpr (W == Wave::Saw) {
            double t = phase + 0.5;  // starts at zero
            if (t >= 1.0) t -= 1.0;
            v = float(2.0 * t - 1.0 - PolyBlep(t, step));
        } else if constexpr (W == Wave::Pulse) {
            double p = phase < duty ? 1.0 : -1.0;
            p += PolyBlep(phase, step);
            // The pulse also jumps down at phase == duty. Shifting the phase so that this point
            // becomes 0 lets PolyBlep correct it, with the opposite sign.
            double shifted = phase + 1.0 - duty;
            if (shifted >= 1.0) shifted -= 1.0;
            p -= PolyBlep(shifted, step);
            // A narrow pulse has a large DC offset; under an envelope it would thump.
            v = float(p - pulseMean);
        } else {
            // With noiseHz set, each random value is held until the noise phase completes a cycle,
            // so a quarter of the sample rate gives a new value every four frames. Otherwise every
            // frame gets its own.
            if (noiseInc > 0.0) {
                noisePhase += noiseInc;
                if (noisePhase >= 1.0) {
                    noisePhase -= std::floor(noisePhase);
                    held = rng.Next();
                }
                v = held;
            } else {
                v = rng.Next();
            }
        }
        phase += step;
        if (phase >= 1.0) phase -= std::floor(phase);
        if (i < sweepFrames) inc *= sweepStep;

        if (lowpass) {
            // The exponential in the coefficient is costly, so it is refreshed every 32 frames,
            // with 32 steps of the sweep taken at once.
            if (cutoffStep != 1.0 && (i & 31) == 0) {
                cutoff *= std::pow(cutoffStep, 32.0);
                lpA = OnePoleCoefficient(cutoff);
            }
            // Two one-pole stages in series give a steeper slope than one.
            lp1 += lpA * (v - lp1);
            lp2 += lpA * (lp1 - lp2);
            v = lp2;
        }
        if (highpass) {
            // hpState follows the slow part of the signal; subtracting it leaves the high part.
            hpState += hpA * (v - hpState);
            v -= hpState;
        }

        const float s = v * level;
        out[2 * index] += s * gainL;
        out[2 * index + 1] += s * gainR;
        // Without wrapping, the buffer was made long enough, so its end is reached no earlier than
        // the tone's last frame.
        if (++index == frames) {
            if (!wrap) break;
            index = 0;
        }
    }
}

}  // namespace

void Mix::AddAtFrame(const Tone& tone, std::int64_t startFrame) {
    // The waveform is chosen once per tone here, which keeps the choice out of the sample loop.
    switch (tone.wave) {
        case Wave::Sine:
            return RenderTone<Wave::Sine>(data_, wrap_, tone, startFrame);
        case Wave::Pulse:
            return RenderTone<Wave::Pulse>(data_, wrap_, tone, startFrame);
        case Wave::Triangle:
            return RenderTone<Wave::Triangle>(data_, wrap_, tone, startFrame);
        case Wave::Saw:
            return RenderTone<Wave::Saw>(data_, wrap_, tone, startFrame);
        case Wave::Noise:
            return RenderTone<Wave::Noise>(data_, wrap_, tone, startFrame);
    }
}

void Mix::Add(const Tone& tone, double startSeconds) {
    AddAtFrame(tone, std::llround(startSeconds * kSampleRate));
}

float Mix::Peak() const {
    float peak = 0.0f;
    for (float v : data_) peak = std::max(peak, std::fabs(v));
    return peak;
}

AudioClip Mix::ToClip(std::string name, float peak) const {
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = kSampleRate;
    clip.channels = 2;
    clip.samples.resize(data_.size());
    const float loudest = Peak();
    // Quiet mixes are raised as well as loud ones lowered: a loudest sample of 2.0 with peak 0.5
    // gives 0.25. A silent or empty mix uses 0 and avoids the division.
    const float scale = loudest > 0.0f ? std::clamp(peak, 0.0f, 1.0f) / loudest : 0.0f;
    for (std::size_t i = 0; i < data_.size(); ++i) {
        const float v = std::clamp(data_[i] * scale, -1.0f, 1.0f);
        // The cast drops the fraction, so half is added away from zero first: 1.0 becomes 32767
        // and -1.0 becomes -32767.
        clip.samples[i] = std::int16_t(v * 32767.0f + (v < 0.0f ? -0.5f : 0.5f));  // rounded
    }
    return clip;
}

// --- Sequencer -----------------------------------------------------------------------------

double MidiToHz(double midi) {
    // Note 69 is 440 Hz and each 12 notes double it, so 81 gives 880. Fractions give pitches
    // between semitones.
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

int FramesPerBeat(double bpm) {
    // Rounded to whole frames so that beats and loop length share one grid; the actual tempo may
    // differ slightly from bpm, which must be above zero.
    return int(std::lround(60.0 * kSampleRate / bpm));
}

std::size_t LoopFrames(const Song& song) {
    return std::size_t(FramesPerBeat(song.bpm)) * std::size_t(song.beatsPerBar) *
           std::size_t(song.bars);
}

AudioClip RenderLoop(const Song& song, float peak) {
    Mix mix = Mix::Loop(LoopFrames(song));
    // The same rounded beat as in LoopFrames; computing starts from bpm directly could drift away
    // from the loop's end.
    const int fpb = FramesPerBeat(song.bpm);
    const double secondsPerBeat = double(fpb) / kSampleRate;
    for (const Track& track : song.tracks) {
        for (const NoteEvent& note : track.notes) {
            const std::int64_t start = std::llround(note.beat * fpb);
            const double hz = MidiToHz(note.midi);
            // Copied on purpose: the changes below hold for one note and must not reach the
            // instrument's layer.
            for (Tone tone : track.instrument.layers) {
                if (track.instrument.pitched) {
                    // In a pitched instrument a layer's freq is a ratio to the note: 2 on note 69
                    // plays 880 Hz. An unpitched one keeps its own freq and gate, and the note
                    // sets only start and loudness.
                    tone.freq = float(tone.freq * hz);
                    // Slightly detached, so repeated notes re-articulate.
                    tone.gate = float(std::max(0.01, note.beats * secondsPerBeat * 0.9));
                }
                tone.gain *= note.velocity;
                mix.AddAtFrame(tone, start);
            }
        }
    }
    return mix.ToClip(song.name, peak);
}

namespace {

int ParseNoteName(std::string_view name) {
    static constexpr int kOffsets[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.empty()) throw std::invalid_argument("empty note");
    const char letter = char(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') throw std::invalid_argument("bad note name");
    // Offsets count semitones up from C, where octaves begin, so B3 is 59 and C4 is 60.
    int semitone = kOffsets[letter - 'A'];
    std::size_t i = 1;
    // The first character was taken as the letter, so a b from here on is a flat: "bb3" is B flat,
    // 58. Signs add up.
    while (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        semitone += name[i] == '#' ? 1 : -1;
        ++i;
    }
    if (i >= name.size()) throw std::invalid_argument("note without octave");
    int octave = 0;
    bool negative = false;
    if (name[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= name.size()) throw std::invalid_argument("note without octave");
    for (; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            throw std::invalid_argument("bad octave");
        octave = octave * 10 + (name[i] - '0');
    }
    if (negative) octave = -octave;
    // Octave -1 starts at 0, so A4 is 12 * 5 + 9 = 69. An empty name, a bad letter or a missing or
    // malformed octave throws before this point.
    return 12 * (octave + 1) + semitone;
}

}  // namespace

std::vector<NoteEvent> ParseNotes(std::string_view pattern, double startBeat, float velocity) {
    std::vector<NoteEvent> notes;
    double beat = startBeat;
    // Lengths are in quarter beats and carry over to later tokens until another is given. From
    // beat 0, "C4:2 E4 -:4 G4" puts C4 at 0 and E4 at 0.5, rests from 1 to 2, then plays G4 for
    // one beat.
    int steps = 4;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        // Bar lines count as spacing; nothing checks that a bar is full.
        while (pos < pattern.size() && (pattern[pos] == ' ' || pattern[pos] == '|' ||
                                        pattern[pos] == '\n' || pattern[pos] == '\t'))
            ++pos;
        if (pos >= pattern.size()) break;
        std::size_t end = pos;
        while (end < pattern.size() && pattern[end] != ' ' && pattern[end] != '|' &&
               pattern[end] != '\n' && pattern[end] != '\t')
            ++end;
        std::string_view token = pattern.substr(pos, end - pos);
        pos = end;

        std::string_view name = token;
        if (const auto colon = token.find(':'); colon != std::string_view::npos) {
            name = token.substr(0, colon);
            const std::string_view len = token.substr(colon + 1);
            if (len.empty()) throw std::invalid_argument("empty length");
            steps = 0;
            for (char c : len) {
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    throw std::invalid_argument("bad length");
                steps = steps * 10 + (c - '0');
            }
            if (steps <= 0) throw std::invalid_argument("zero length");
        }
        const double beats = steps / 4.0;
        // A rest adds no event but still moves the beat on below.
        if (name != "-") notes.push_back({beat, beats, ParseNoteName(name), velocity});
        beat += beats;
    }
    return notes;
}

std::vector<NoteEvent> ParseSteps(std::string_view steps, int times, double startBeat) {
    std::vector<NoteEvent> hits;
    for (int t = 0; t < times; ++t) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // Each character lasts a quarter beat: in the second pass of a 16-step pattern, index
            // 4 falls at (16 + 4) / 4 = beat 5. Characters other than x and o are silent but take
            // their step, spaces and bar lines included.
            const double beat = startBeat + (double(t) * double(steps.size()) + double(i)) / 4.0;
            if (steps[i] == 'x') hits.push_back({beat, 0.25, 60, 1.0f});
            if (steps[i] == 'o') hits.push_back({beat, 0.25, 60, 0.5f});
        }
    }
    return hits;
}

}  // namespace engine::audio
