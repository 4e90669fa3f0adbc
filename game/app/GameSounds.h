#pragma once
// The game's own clips: thirteen effects and six music loops, synthesised in code.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"

constexpr int kEffectCount = 13;
constexpr int kMusicCount = 6;

// Effect names by id: ButtonOn, ButtonBack, ButtonRaceSuc, ButtonRaceMiss, LevelUp, Purchase,
// RaceStart, Running, RaceReady, Win, TrainingStart, Shutter, GuestSound.
const std::vector<std::string>& EffectNames();
// Music names by index: room, training, menu, race_final, race_middle, race_first.
const std::vector<std::string>& MusicNames();

std::vector<engine::AudioClip> SynthesizeEffects();
// The loop scores, for callers that want tempo and length (tests, the clip export).
std::vector<engine::audio::Song> MusicSongs();
std::vector<engine::AudioClip> SynthesizeMusic();

// Synthesises every effect and music loop and writes them into `folder` (created if needed) as
// se_00_ButtonOn.wav ... and bgm_00_room.wav ...
engine::audio::ClipExport ExportGameSounds(const std::filesystem::path& folder);
