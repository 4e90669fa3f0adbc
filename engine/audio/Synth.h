#pragma once
// A small synthesiser for the game's clips: a few oscillators with envelopes, pitch sweeps and
// one-pole filters, mixed into a float stereo buffer, plus a tiny sequencer that lays note
// events of several tracks onto a loop. Everything is deterministic (noise has fixed seeds), so
// the same build always produces the same samples.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Audio.h"

namespace engine::audio {

constexpr int kSampleRate = 44100;

enum class Wave { Sine, Pulse, Triangle, Saw, Noise };

// Attack and release are linear ramps; decay is an exponential fall towards the sustain level
// with the given time constant, which suits plucks and drums as well as held notes.
struct Envelope {
    float attack = 0.002f;
    float decay = 0.1f;
    float sustain = 0.7f;
    float release = 0.05f;
};

// One sounding voice: it is held for `gate` seconds, then released.
struct Tone {
    Wave wave = Wave::Sine;
    float freq = 440.0f;        // Hz; for an instrument layer, a multiple of the note's pitch
    float duty = 0.5f;          // pulse width, 0..1
    float sweep = 1.0f;         // pitch multiplier reached after sweepTime (exponential glide)
    float sweepTime = 0.0f;     // seconds; 0 = no glide
    float vibratoHz = 0.0f;     //
    float vibratoDepth = 0.0f;  // fraction of the pitch, e.g. 0.01
    float noiseHz = 0.0f;  // noise only: sample-and-hold rate for a tuned, gritty noise; 0 = white
    float lowpassHz = 0.0f;     // 0 = open; two one-pole stages
    float lowpassSweep = 1.0f;  // cutoff multiplier reached at the end of the tone
    float highpassHz = 0.0f;    // 0 = none
    float gate = 0.1f;
    Envelope env;
    float gain = 0.5f;
    float pan = 0.0f;  // -1 left .. +1 right
    std::uint32_t seed = 1;

    float Seconds() const { return gate + env.release; }
};

// Float stereo mix. A looping mix wraps every sound that rings past its end back into its start,
// so the loop point carries the tail of the last notes exactly as a seamless loop must.
class Mix {
  public:
    // A one-shot mix grows as sounds are added; a looping mix has a fixed length.
    static Mix OneShot() { return Mix(0, false); }
    static Mix Loop(std::size_t frames) { return Mix(frames, true); }

    void Add(const Tone& tone, double startSeconds);
    void AddAtFrame(const Tone& tone, std::int64_t startFrame);
    std::size_t Frames() const { return data_.size() / 2; }
    bool Wraps() const { return wrap_; }
    const std::vector<float>& Data() const { return data_; }  // interleaved L, R
    float Peak() const;
    // Scales the mix so its loudest sample sits at `peak` (0..1) and converts it to 16 bits.
    AudioClip ToClip(std::string name, float peak) const;

  private:
    Mix(std::size_t frames, bool wrap) : data_(frames * 2, 0.0f), wrap_(wrap) {}
    std::vector<float> data_;
    bool wrap_;
};

// --- Sequencer -----------------------------------------------------------------------------

struct NoteEvent {
    double beat = 0.0;   // start, in beats from the loop start
    double beats = 1.0;  // held length
    int midi = 60;       // pitch; ignored by unpitched instruments
    float velocity = 1.0f;
};

// The layers sound together for each note; a pitched instrument multiplies each layer's `freq`
// by the note's frequency, an unpitched one (drums) keeps the layers' own frequencies.
struct Instrument {
    std::vector<Tone> layers;
    bool pitched = true;
};

struct Track {
    Instrument instrument;
    std::vector<NoteEvent> notes;
};

struct Song {
    std::string name;
    double bpm = 120.0;
    int beatsPerBar = 4;
    int bars = 8;
    std::vector<Track> tracks;
};

double MidiToHz(double midi);
// Whole frames per beat, so that any number of beats is a whole number of frames.
int FramesPerBeat(double bpm);
std::size_t LoopFrames(const Song& song);
// Renders the song as a seamless loop of exactly LoopFrames(song) frames.
AudioClip RenderLoop(const Song& song, float peak);

// Melody notation in sixteenth steps: "E5:2 G5:2 A5:4 -:2 C6" — a note name with octave (sharps
// '#', flats 'b'), an optional ':length' (otherwise the previous length) and '-' for a rest; '|'
// separates bars for the reader and is ignored. Events start at `startBeat`. Throws
// std::invalid_argument on a malformed token.
std::vector<NoteEvent> ParseNotes(std::string_view pattern, double startBeat = 0.0,
                                  float velocity = 1.0f);
// Step notation for drums, one character per sixteenth: 'x' hit, 'o' softer hit, anything else
// silent. The pattern repeats `times` times back to back.
std::vector<NoteEvent> ParseSteps(std::string_view steps, int times = 1, double startBeat = 0.0);

}  // namespace engine::audio
