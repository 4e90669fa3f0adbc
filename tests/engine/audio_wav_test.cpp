// WAV encoding of clips and the export of the whole synthesised set.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"

namespace engine::audio {
namespace {

// Builds a repeatable test clip. Sample i is i * 7919 mod 65536, minus 32768, so the clip starts
// -32768, -24849, -16930. Since 7919 is odd, no value repeats within 65536 samples, and a dropped
// or swapped sample shows up. The samples argument counts values over all channels, not frames:
// 100 with two channels is 50 frames.
AudioClip Ramp(int channels, int rate, std::size_t samples) {
    AudioClip clip;
    clip.name = "ramp";
    clip.channels = channels;
    clip.sampleRate = rate;
    for (std::size_t i = 0; i < samples; ++i)
        clip.samples.push_back(std::int16_t(int(i * 7919 % 65536) - 32768));
    return clip;
}

// Reads four bytes, lowest first. The top byte is cast before its shift because a byte promotes to
// int, and 128 or more shifted by 24 would reach the sign bit. The caller must make sure at + 3 is
// inside the vector.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// Names a folder after the process and the running test, so parallel runs stay apart. It must be
// built inside a test, where current_test_info() is not null. The constructor only clears
// leftovers; a test that needs the folder to exist creates it.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("zipfoot-audio-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(Wav, HeaderDescribesSixteenBitPcm) {
    const AudioClip clip = Ramp(2, 44100, 100);
    const auto bytes = EncodeWav(clip);
    // 100 samples of two bytes follow a 44-byte header. This is an ASSERT because the fixed
    // offsets below index the bytes without a check.
    ASSERT_EQ(bytes.size(), 44u + 200u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first eight bytes: 244 - 8 = 236.
    EXPECT_EQ(Le32(bytes, 4), 36u + 200u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(bytes[20], 1);              // PCM
    EXPECT_EQ(bytes[22], 2);              // channels
    EXPECT_EQ(Le32(bytes, 24), 44100u);   // rate
    // 44100 frames * 2 channels * 2 bytes = 176400; one frame is the 4 bytes of the block align
    // below.
    EXPECT_EQ(Le32(bytes, 28), 176400u);  // bytes per second
    EXPECT_EQ(bytes[32], 4);              // block align
    EXPECT_EQ(bytes[34], 16);             // bits
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(Le32(bytes, 40), 200u);
    // Little-endian samples.
    EXPECT_EQ(std::int16_t(bytes[44] | (bytes[45] << 8)), clip.samples[0]);
}

TEST(Wav, RoundTripsMonoAndStereoAtAnyRate) {
    for (auto [channels, rate] : {std::pair{2, 44100}, std::pair{1, 22050}, std::pair{2, 8000}}) {
        const AudioClip clip = Ramp(channels, rate, std::size_t(channels) * 501);
        const auto decoded = DecodeWav(EncodeWav(clip));
        ASSERT_TRUE(decoded) << channels << " " << rate;
        EXPECT_EQ(decoded->channels, channels);
        EXPECT_EQ(decoded->sampleRate, rate);
        EXPECT_EQ(decoded->samples, clip.samples);
    }
}

TEST(Wav, SkipsUnknownChunksBeforeTheData) {
    auto bytes = EncodeWav(Ramp(2, 44100, 10));
    // Insert an odd-sized LIST chunk (padded to even) after "fmt ".
    const std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is where the data chunk starts: 12 bytes of RIFF header plus 24 of "fmt ". The
    // inserted chunk declares 3 bytes but takes up 4, so a reader that skips only 3 lands on the
    // padding byte.
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    const auto decoded = DecodeWav(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->samples, Ramp(2, 44100, 10).samples);
}

TEST(Wav, RejectsWhatItCannotRead) {
    const auto good = EncodeWav(Ramp(2, 44100, 10));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // The data chunk still declares 20 bytes while 17 are left.
    cases.push_back({"truncated data", {good.begin(), good.end() - 3}});
    auto notRiff = good;
    notRiff[0] = 'X';
    cases.push_back({"not RIFF", notRiff});
    auto floatFormat = good;
    // Format tag 3 means floating-point samples in a WAV header.
    floatFormat[20] = 3;
    cases.push_back({"float samples", floatFormat});
    auto eightBit = good;
    eightBit[34] = 8;
    cases.push_back({"8-bit samples", eightBit});
    auto sixChannels = good;
    sixChannels[22] = 6;
    cases.push_back({"six channels", sixChannels});
    auto noData = good;
    // Cuts exactly before the data chunk, so the headers that remain are whole.
    noData.resize(36);
    cases.push_back({"no data chunk", noData});
    for (const Case& c : cases) EXPECT_FALSE(DecodeWav(c.bytes)) << c.what;
}

TEST(Wav, FilesRoundTrip) {
    TempDir dir;
    std::filesystem::create_directories(dir.path);
    const AudioClip clip = Ramp(2, 44100, 2000);
    ASSERT_TRUE(WriteWav(clip, dir.path / "x.wav"));
    const auto read = ReadWav(dir.path / "x.wav");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->samples, clip.samples);
    // The name comes from the file name, since the clip that was written is called "ramp".
    EXPECT_EQ(read->name, "x");
    EXPECT_FALSE(ReadWav(dir.path / "missing.wav"));
    EXPECT_FALSE(WriteWav(clip, dir.path / "no-such-dir" / "x.wav"));
}

TEST(Wav, ExportWritesEveryClipUnderItsPrefixNumberAndName) {
    TempDir dir;
    AudioClip a = Ramp(2, 44100, 100), b = Ramp(1, 22050, 50), c = Ramp(2, 44100, 10);
    a.name = "tick";
    b.name = "tock";
    c.name = "loop";
    // Neither "clips" nor its parent exists yet, so the export has to create both. Numbering
    // starts again at 00 for each prefix.
    const ClipExport result = ExportClips(dir.path / "clips", {{"se", {a, b}}, {"bgm", {c}}});
    ASSERT_TRUE(result.ok) << result.error;
    std::vector<std::string> names;
    for (const auto& f : result.files) names.push_back(f.filename().string());
    EXPECT_EQ(names,
              (std::vector<std::string>{"se_00_tick.wav", "se_01_tock.wav", "bgm_00_loop.wav"}));
    const auto read = ReadWav(dir.path / "clips" / "se_01_tock.wav");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->samples, b.samples);
}

TEST(Wav, ExportReportsAFolderItCannotCreate) {
    TempDir dir;
    std::filesystem::create_directories(dir.path);
    // A plain file as the parent makes creating the folder fail whatever the permissions, even for
    // root.
    std::ofstream(dir.path / "file") << "x";
    const ClipExport result =
        ExportClips(dir.path / "file" / "clips", {{"se", {Ramp(2, 44100, 10)}}});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
}

}  // namespace
}  // namespace engine::audio
