#pragma once
// The one seedable random source of a World.
#include <cstdint>
#include <random>

namespace engine {

class Random {
  public:
    explicit Random(std::uint64_t seed = 5489u) : gen_(seed) {}
    void Seed(std::uint64_t seed) { gen_.seed(seed); }
    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
        return d(gen_);
    }
    // Float in [min, max], both ends included (single precision, as the game's rules are).
    float Range(float minInclusive, float maxInclusive) {
        return minInclusive + (maxInclusive - minInclusive) * Value();
    }
    // Uniform in [0, 1], both ends included.
    float Value() {
        constexpr std::uint32_t kSteps = 1u << 24;
        // A 32-bit remainder: the 64-bit one costs more than the generator itself.
        std::uint32_t v = static_cast<std::uint32_t>(gen_() >> 32) % (kSteps + 1);
        return static_cast<float>(v) / static_cast<float>(kSteps);
    }
    std::mt19937_64& generator() { return gen_; }

  private:
    std::mt19937_64 gen_;
};

}  // namespace engine
