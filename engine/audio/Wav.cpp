/*
 * Turns clips into 16-bit PCM WAV bytes and back. The file functions are thin layers over the
 * in-memory pair: WriteWav saves what EncodeWav builds, ReadWav hands a whole file to DecodeWav,
 * and ExportClips runs WriteWav over the clips of its sets. Numbers are assembled byte by byte in
 * little-endian order, so the result does not depend on the machine's own byte order. Bad input
 * and file errors come back as nullopt, false or an error text.
 */
#include "engine/audio/Wav.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace engine::audio {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t((v >> (8 * i)) & 0xff));
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(tag[i]));
}

// Does no bounds check, nor do Get32 and TagIs: the caller must know that the bytes from `at`
// onwards exist.
std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) |
           (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24);
}

bool TagIs(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    for (int i = 0; i < 4; ++i)
        if (b[at + std::size_t(i)] != std::uint8_t(tag[i])) return false;
    return true;
}

std::string FileName(const std::string& prefix, std::size_t index, const std::string& name) {
    std::string file = prefix;
    file += '_';
    // Pads to two digits so that names sort in clip order: 7 becomes 07, while 100 stays as it is.
    if (index < 10) file += '0';
    file += std::to_string(index);
    file += '_';
    file += name;
    file += ".wav";
    return file;
}

}  // namespace

std::vector<std::uint8_t> EncodeWav(const AudioClip& clip) {
    const std::uint32_t dataBytes = std::uint32_t(clip.samples.size() * 2);
    const std::uint16_t channels = std::uint16_t(clip.channels);
    const std::uint32_t rate = std::uint32_t(clip.sampleRate);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // Counts all that follows this field: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the data
    // chunk's header, then the samples. One second of stereo at 44100 Hz has 176400 data bytes,
    // giving 176436 here and 176444 bytes in total.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * channels * 2);
    Put16(out, std::uint16_t(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (std::int16_t s : clip.samples) Put16(out, std::uint16_t(s));
    return out;
}

std::optional<AudioClip> DecodeWav(std::span<const std::uint8_t> b) {
    if (b.size() < 12 || !TagIs(b, 0, "RIFF") || !TagIs(b, 8, "WAVE")) return std::nullopt;
    AudioClip clip;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint32_t size = Get32(b, at + 4);
        const std::size_t body = at + 8;
        // Compares with what is left instead of computing body + size, which could wrap where
        // size_t has 32 bits. The loop condition keeps body within the buffer, so the subtraction
        // cannot go below zero.
        if (size > b.size() - body) return std::nullopt;
        if (TagIs(b, at, "fmt ")) {
            // A longer fmt chunk is accepted; the bytes after the first 16 are skipped.
            if (size < 16) return std::nullopt;
            const std::uint16_t format = Get16(b, body);
            const std::uint16_t channels = Get16(b, body + 2);
            const std::uint16_t bits = Get16(b, body + 14);
            if (format != 1 || bits != 16 || channels < 1 || channels > 2) return std::nullopt;
            clip.channels = channels;
            clip.sampleRate = int(Get32(b, body + 4));
            haveFormat = true;
        } else if (TagIs(b, at, "data")) {
            // The channel count must be known by now, so fmt has to precede data. Only whole
            // frames pass: stereo takes 4 bytes a frame, so a size of 10 is refused.
            if (!haveFormat || size % (2u * std::uint32_t(clip.channels)) != 0) return std::nullopt;
            clip.samples.resize(size / 2);
            for (std::size_t i = 0; i < clip.samples.size(); ++i)
                clip.samples[i] = std::int16_t(Get16(b, body + 2 * i));
            return clip;
        }
        // Chunks of other kinds are passed over here as well. The padding can put `at` one past
        // the end, which the loop condition handles.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

bool WriteWav(const AudioClip& clip, const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = EncodeWav(clip);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Stream errors stick, so this one test also covers a failed open or write. The flush comes
    // first because buffered bytes may fail only when they reach the file.
    return bool(out.flush());
}

std::optional<AudioClip> ReadWav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    auto clip = DecodeWav(bytes);
    // DecodeWav leaves the name empty, so the file's stem is used: an exported clip comes back
    // named with its prefix and number.
    if (clip) clip->name = file.stem().string();
    return clip;
}

ClipExport ExportClips(const std::filesystem::path& folder, const std::vector<ClipSet>& sets) {
    ClipExport result;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        result.error = "cannot create " + folder.string() + ": " + ec.message();
        return result;
    }
    for (const ClipSet& set : sets) {
        for (std::size_t i = 0; i < set.clips.size(); ++i) {
            const auto path = folder / FileName(set.prefix, i, set.clips[i].name);
            // The first failure ends the export. Files written before it stay on disk and in
            // result.files, with ok still false.
            if (!WriteWav(set.clips[i], path)) {
                result.error = "cannot write " + path.string();
                return result;
            }
            result.files.push_back(path);
        }
    }
    result.ok = true;
    return result;
}

}  // namespace engine::audio
