#pragma once
// The one seedable random source of a World. The generator is xoshiro256** (seeded through
// splitmix64): a race draws a few thousand numbers, and a generator with four words of state
// draws and seeds in a handful of instructions. Any uniform generator serves the game's rules;
// only the order of the draws matters to them.
#include <cstdint>
#include <limits>

namespace engine {

class Random {
  public:
    using result_type = std::uint64_t;

    explicit Random(std::uint64_t seed = 5489u) { Seed(seed); }
    void Seed(std::uint64_t seed) {
        for (std::uint64_t& word : s_) {
            seed += 0x9e3779b97f4a7c15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            word = z ^ (z >> 31);
        }
    }

    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty. Our own
    // draw, not a standard distribution (whose output differs between standard libraries), so a
    // seed gives the same race everywhere: a 64-bit draw modulo the span, redrawn in the rare
    // case it falls in the short first stretch that would make the low values likelier.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        const std::uint64_t span = static_cast<std::uint64_t>(
            static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
        const std::uint64_t unbiased = (0 - span) % span;  // 2^64 mod span
        std::uint64_t r = (*this)();
        while (r < unbiased) r = (*this)();
        return static_cast<int>(static_cast<std::int64_t>(minInclusive) +
                                static_cast<std::int64_t>(r % span));
    }
    // Float in [min, max], both ends included (single precision, as the game's rules are).
    float Range(float minInclusive, float maxInclusive) {
        return minInclusive + (maxInclusive - minInclusive) * Value();
    }
    // Uniform in [0, 1], both ends included.
    float Value() {
        constexpr std::uint32_t kSteps = 1u << 24;
        const std::uint32_t v = static_cast<std::uint32_t>((*this)() >> 32) % (kSteps + 1);
        return static_cast<float>(v) / static_cast<float>(kSteps);
    }

    // The raw 64-bit draw (the class is also a uniform random bit generator).
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    result_type operator()() {
        const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }

  private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4];
};

}  // namespace engine
