#pragma once
// 16-bit PCM WAV encoding of clips: in memory (the SDL backend loads clips this way, so SDL
// converts them to the device format) and as files, for listening to the synthesised set.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Audio.h"

namespace engine::audio {

std::vector<std::uint8_t> EncodeWav(const AudioClip& clip);
// Reads 16-bit PCM (mono or stereo, any rate); nullopt for anything else or a damaged file.
std::optional<AudioClip> DecodeWav(std::span<const std::uint8_t> bytes);

bool WriteWav(const AudioClip& clip, const std::filesystem::path& file);
std::optional<AudioClip> ReadWav(const std::filesystem::path& file);

struct ClipExport {
    bool ok = false;
    std::vector<std::filesystem::path> files;
    std::string error;
};

// Synthesises every effect and music loop and writes them into `folder` (created if needed) as
// se_00_ButtonOn.wav ... and bgm_00_room.wav ...
ClipExport ExportSynthesizedClips(const std::filesystem::path& folder);

}  // namespace engine::audio
