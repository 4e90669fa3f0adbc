#pragma once
// "rand" must be a random GUID (lowercase 8-4-4-4-12 hex, version 4) and is accepted once.
// Used values are remembered in two generations of bounded size (each grows with use up to its
// cap): a generation is retired when it is full or older than half the window, so memory stays
// bounded and a value is remembered for at
// least one generation's span (counted when load shortens it below the window).
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace gameserver {

bool IsRandomGuid(std::string_view text);

class ReplayGuard {
  public:
    // Each generation holds up to `perGeneration` values and lives at most window / 2.
    ReplayGuard(std::size_t perGeneration, std::chrono::seconds window);

    // True the first time a value is offered, false for every later offer still remembered.
    // The value must already be a well-formed GUID.
    bool FirstUse(std::string_view guid);

    std::uint64_t EarlyRetirements() const;
    std::size_t BytesHeld() const { return (current_.size() + previous_.size()) * 8; }

  private:
    using Clock = std::chrono::steady_clock;
    std::uint64_t Key(std::string_view guid) const;
    static bool Contains(const std::vector<std::uint64_t>& table, std::uint64_t key);
    static void Insert(std::vector<std::uint64_t>& table, std::uint64_t key);
    void Rotate(Clock::time_point now);
    void Grow();

    std::size_t perGeneration_;
    std::size_t maxSlots_ = 0;
    Clock::duration span_;
    std::uint64_t seed_;
    mutable std::mutex mutex_;
    std::vector<std::uint64_t> current_;  // open addressing, 0 = empty
    std::vector<std::uint64_t> previous_;
    std::size_t currentCount_ = 0;
    Clock::time_point currentSince_;
    std::uint64_t earlyRetirements_ = 0;
};

}  // namespace gameserver
