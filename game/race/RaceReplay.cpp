/*
 * Turns a race, kept as its seed, set-up, frame times and taps, into a compact byte string and
 * back. EncodeReplay works out the size first and then writes the fields in a fixed order.
 * DecodeReplay reads them in that same order, tests the length before each block and passes the
 * result to Check once every byte is used. A refusal gives an empty string when encoding, and
 * nullopt with a reason when decoding.
 */
#include "game/race/RaceReplay.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/Time.h"

namespace {
constexpr char kMagic[4] = {'Z', 'F', 'R', 'P'};
// The terms follow the order in which the fields are written, 73 bytes in all. DecodeReplay relies
// on this sum for its single length test, so it has to change together with the header fields in
// both functions.
constexpr std::size_t kHeaderBytes = 4 + 2 + 2 + 8 + 4 + 4 + 4 + 1 + 8 * 4 + 8 + 4;
constexpr std::size_t kRunBytes = 2 + 8;
constexpr std::size_t kTapBytes = 4 + 1;

class Writer {
  public:
    void Bytes(const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
    template <class T>
    void Le(T v) {
        using U = std::make_unsigned_t<T>;
        U u = static_cast<U>(v);
        // Writes the low byte first whatever the host's byte order: the 16-bit value 0x0102
        // becomes 02 01.
        for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>(u >> (8 * i)));
    }
    // Floats travel as their bit patterns, so they come back exactly as they were.
    void F32(float v) { Le(std::bit_cast<std::uint32_t>(v)); }
    void F64(double v) { Le(std::bit_cast<std::uint64_t>(v)); }
    std::string out;
};

class Reader {
  public:
    explicit Reader(std::string_view in) : in_(in) {}
    // Compares with what is left instead of adding n to pos_, a sum that could wrap for a huge n.
    // The reading methods do not test the length, so callers have to do it first.
    bool Has(std::size_t n) const { return in_.size() - pos_ >= n; }
    std::size_t Left() const { return in_.size() - pos_; }
    template <class T>
    T Le() {
        using U = std::make_unsigned_t<T>;
        U u = 0;
        // Each byte goes through unsigned char, since a plain char of 0x80 or more may be negative
        // and would set the higher bits.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<U>(u | static_cast<U>(static_cast<unsigned char>(in_[pos_ + i]))
                                       << (8 * i));
        pos_ += sizeof(T);
        return static_cast<T>(u);
    }
    float F32() { return std::bit_cast<float>(Le<std::uint32_t>()); }
    double F64() { return std::bit_cast<double>(Le<std::uint64_t>()); }
    std::string_view Take(std::size_t n) {
        auto s = in_.substr(pos_, n);
        pos_ += n;
        return s;
    }

  private:
    std::string_view in_;
    std::size_t pos_ = 0;
};

// The result is false every time, so a check can set the reason and return in one statement.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool InRange(double v, double lo, double hi) {
    // NaN and the infinities are refused along with values outside the bounds.
    return std::isfinite(v) && v >= lo && v <= hi;
}

// Everything a run relies on, checked before it runs.
bool Check(const RaceReplay& r, std::string* error) {
    if (r.level < 0 || r.level > 6) return Fail(error, "the replay's level is out of range");
    if (r.character < 0 || r.character > 15)
        return Fail(error, "the replay's character is out of range");
    if (r.lane < 0 || r.lane > 3) return Fail(error, "the replay's lane is out of range");
    for (std::uint8_t p : r.parameter)
        if (p < 1 || p > 100) return Fail(error, "the replay's statistics are out of range");
    if (!InRange(r.time, 0, kMaxReplayGameSeconds) || r.place < 0 || r.place > 4)
        return Fail(error, "the replay's result is out of range");
    // A clock a few days old at most, whose fixed-step clock trails its frame clock by less
    // than a second (the steps a slow frame may drop).
    constexpr double kMaxClock = 1e7;
    if (!InRange(r.clockTime, 0, kMaxClock) || !InRange(r.clockFrameTime, 0, kMaxClock) ||
        !InRange(r.clockFixedTime, 0, kMaxClock) ||
        !InRange(r.clockFrameStep, 0, engine::Time::kMaximumDeltaTime) ||
        std::abs(r.clockFrameTime - r.clockFixedTime) > 1.0 || r.clockFrameCount < 0 ||
        r.clockFrameCount > (std::int64_t{1} << 40))
        return Fail(error, "the replay's clock is out of range");
    double seconds = 0;
    // 64 bits wide, so adding up many 16-bit counts cannot wrap round to a small total.
    std::uint64_t frames = 0;
    for (const ReplayFrameRun& run : r.frames) {
        // AddFrame starts each run at 1, so a count of 0 cannot come from recording.
        if (run.count == 0 || !InRange(run.step, 0, engine::Time::kMaximumDeltaTime))
            return Fail(error, "the replay's frame times are out of range");
        frames += run.count;
        seconds += run.step * run.count;
    }
    if (frames > kMaxReplayFrames || seconds > kMaxReplayGameSeconds)
        return Fail(error, "the replay is longer than any race");
    if (r.taps.size() > kMaxReplayTaps) return Fail(error, "the replay has too many taps");
    // Holds the frame of the previous tap, for the order test and to notice when a new frame
    // begins.
    std::uint32_t frame = 0;
    int inFrame = 0;
    bool keys[2] = {false, false};
    for (std::size_t i = 0; i < r.taps.size(); ++i) {
        const ReplayTap& t = r.taps[i];
        // Frame 0 is the one recording began in and the runs cover the frames after it, so a tap
        // may carry a number equal to the total.
        if (t.side > 1 || t.frame > frames)
            return Fail(error, "the replay's taps are out of range");
        if (i > 0 && t.frame < frame) return Fail(error, "the replay's taps are out of order");
        if (i == 0 || t.frame != frame) {
            inFrame = 0;
            keys[0] = keys[1] = false;
        }
        frame = t.frame;
        if (t.key) {
            // A key is down once in a frame.
            if (keys[t.side]) return Fail(error, "the replay presses a key twice in one frame");
            keys[t.side] = true;
        } else if (++inFrame > kMaxReplayTapsPerFrame) {
            return Fail(error, "the replay taps faster than a hand can");
        }
    }
    return true;
}
}  // namespace

int RaceTimeMillis(float seconds) {
    const float ms = seconds * 1000.0f;
    float down = std::floor(ms);
    const float rest = ms - down;  // exact: both are floats of the same magnitude
    if (rest > 0.5f || (rest == 0.5f && std::fmod(down, 2.0f) != 0.0f)) down += 1.0f;
    return static_cast<int>(down);
}

void RaceReplay::AddFrame(double step) {
    // Steps are joined only when exactly equal, so no timing is lost. A run stops at 65535 because
    // the count is stored in 16 bits: 70000 equal frames become runs of 65535 and 4465.
    if (!frames.empty() && frames.back().step == step && frames.back().count < 0xffff) {
        ++frames.back().count;
        return;
    }
    frames.push_back({1, step});
}

// Adds up the runs on each call, so the cost grows with the number of runs and not of frames.
std::uint32_t RaceReplay::FrameCount() const {
    std::uint32_t n = 0;
    for (const ReplayFrameRun& run : frames) n += run.count;
    return n;
}

std::string EncodeReplay(const RaceReplay& r) {
    const std::size_t size =
        kHeaderBytes + 4 + r.frames.size() * kRunBytes + 4 + r.taps.size() * kTapBytes;
    // An empty string tells the caller that the replay is too large. Field values are written
    // without a range check, which is left to decoding.
    if (size > kMaxReplayBytes) return {};
    Writer w;
    w.out.reserve(size);
    w.Bytes(kMagic, sizeof kMagic);
    w.Le<std::uint16_t>(kReplayFormatVersion);
    w.Le<std::uint16_t>(r.rulesVersion);
    w.Le<std::uint64_t>(r.seed);
    w.Le<std::uint8_t>(static_cast<std::uint8_t>(r.level));
    w.Le<std::uint8_t>(static_cast<std::uint8_t>(r.character));
    w.Le<std::uint8_t>(static_cast<std::uint8_t>(r.lane));
    // DecodeReplay refuses a reserved field that is not zero.
    w.Le<std::uint8_t>(0);  // reserved
    for (std::uint8_t p : r.parameter) w.Le<std::uint8_t>(p);
    w.F32(r.time);
    w.Le<std::uint8_t>(static_cast<std::uint8_t>(r.place));
    w.F64(r.clockTime);
    w.F64(r.clockFrameTime);
    w.F64(r.clockFixedTime);
    w.F64(r.clockFrameStep);
    w.Le<std::int64_t>(r.clockFrameCount);
    w.Le<std::uint32_t>(0);  // reserved
    w.Le<std::uint32_t>(static_cast<std::uint32_t>(r.frames.size()));
    for (const ReplayFrameRun& run : r.frames) {
        w.Le<std::uint16_t>(run.count);
        w.F64(run.step);
    }
    w.Le<std::uint32_t>(static_cast<std::uint32_t>(r.taps.size()));
    for (const ReplayTap& t : r.taps) {
        w.Le<std::uint32_t>(t.frame);
        // Bit 0 is the side and bit 1 marks a key, so a right tap on screen is 1 and the D key is
        // 3.
        w.Le<std::uint8_t>(static_cast<std::uint8_t>((t.side & 1) | (t.key ? 2 : 0)));
    }
    // A member is not moved on return by itself; without std::move the whole buffer would be
    // copied.
    return std::move(w.out);
}

std::optional<RaceReplay> DecodeReplay(std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<RaceReplay> {
        Fail(error, why);
        return std::nullopt;
    };
    if (bytes.size() > kMaxReplayBytes) return fail("the replay is larger than any race needs");
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return fail("this is not a race replay");
    Reader in(bytes);
    // Covers all the reads up to the second reserved field.
    if (!in.Has(kHeaderBytes)) return fail("the replay is cut short");
    in.Take(4);
    const auto format = in.Le<std::uint16_t>();
    // Tested before the other fields are read, since another format may lay them out differently.
    if (format != kReplayFormatVersion)
        return fail("the replay is in file format " + std::to_string(format) +
                    "; this game reads format " + std::to_string(kReplayFormatVersion));
    RaceReplay r;
    r.rulesVersion = in.Le<std::uint16_t>();
    if (r.rulesVersion != kRaceRulesVersion)
        return fail("the replay was recorded with race rules version " +
                    std::to_string(r.rulesVersion) + "; this game runs version " +
                    std::to_string(kRaceRulesVersion) + ", so it cannot be run again");
    r.seed = in.Le<std::uint64_t>();
    r.level = in.Le<std::uint8_t>();
    r.character = in.Le<std::uint8_t>();
    r.lane = in.Le<std::uint8_t>();
    if (in.Le<std::uint8_t>() != 0) return fail("the replay's reserved fields are not empty");
    for (std::uint8_t& p : r.parameter) p = in.Le<std::uint8_t>();
    r.time = in.F32();
    r.place = in.Le<std::uint8_t>();
    r.clockTime = in.F64();
    r.clockFrameTime = in.F64();
    r.clockFixedTime = in.F64();
    r.clockFrameStep = in.F64();
    r.clockFrameCount = in.Le<std::int64_t>();
    if (in.Le<std::uint32_t>() != 0) return fail("the replay's reserved fields are not empty");
    if (!in.Has(4)) return fail("the replay is cut short");
    const auto runs = in.Le<std::uint32_t>();
    // Dividing avoids a product that could overflow, and it bounds the resize by the bytes really
    // present: 25 bytes left allow at most 2 runs of 10.
    if (runs > in.Left() / kRunBytes) return fail("the replay is cut short");
    r.frames.resize(runs);
    for (ReplayFrameRun& run : r.frames) {
        run.count = in.Le<std::uint16_t>();
        run.step = in.F64();
    }
    if (!in.Has(4)) return fail("the replay is cut short");
    const auto taps = in.Le<std::uint32_t>();
    if (taps > in.Left() / kTapBytes) return fail("the replay is cut short");
    r.taps.resize(taps);
    for (ReplayTap& t : r.taps) {
        t.frame = in.Le<std::uint32_t>();
        const auto flags = in.Le<std::uint8_t>();
        // Only the two flag bits may be set, so a tap has just one valid encoding.
        if (flags > 3) return fail("the replay's taps are out of range");
        t.side = flags & 1;
        t.key = (flags & 2) != 0;
    }
    if (in.Left() != 0) return fail("the replay has bytes past its end");
    // Last, because Check needs the complete frame list to judge the tap frames; it sets the error
    // text itself.
    if (!Check(r, error)) return std::nullopt;
    return r;
}
