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

// Clips written under one file name prefix, numbered in their order.
struct ClipSet {
    std::string prefix;
    std::vector<AudioClip> clips;
};

// Writes every set's clips into `folder` (created if needed) as PREFIX_NN_NAME.wav.
ClipExport ExportClips(const std::filesystem::path& folder, const std::vector<ClipSet>& sets);

}  // namespace engine::audio
