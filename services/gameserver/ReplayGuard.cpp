/*
 * Validates random GUIDs and remembers which were used, so that a second offer is refused.
 * FirstUse turns the text into a 64-bit key, rotates the two tables if the current one is full or
 * old, looks in both, and inserts into the current one. The tables probe linearly from a masked
 * index, which relies on power-of-two sizes and on free slots. One mutex covers the rotation,
 * lookup and insertion, so two threads offering the same value cannot both succeed.
 */
#include "services/gameserver/ReplayGuard.h"

#include <array>
#include <cstring>
#include <random>

namespace gameserver {

namespace {
constexpr std::size_t kFirstSlots = 1024;
// Lowercase hex digits only; -1 for anything else. A table: every request's "rand" goes
// through here twice.
constexpr std::array<signed char, 256> kHexDigit = [] {
    std::array<signed char, 256> t{};
    for (auto& v : t) v = -1;
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        t[static_cast<std::size_t>(c)] = static_cast<signed char>(c - 'a' + 10);
    return t;
}();
int Hex(char c) {
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    return kHexDigit[static_cast<unsigned char>(c)];
}
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}
}  // namespace

bool IsRandomGuid(std::string_view t) {
    if (t.size() != 36) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != '-' : Hex(t[i]) < 0) return false;
    }
    // Version 4 (random) and the RFC 4122 variant.
    return t[14] == '4' && (t[19] == '8' || t[19] == '9' || t[19] == 'a' || t[19] == 'b');
}

ReplayGuard::ReplayGuard(std::size_t perGeneration, std::chrono::seconds window)
    : perGeneration_(std::max<std::size_t>(perGeneration, 16)),
      span_(std::chrono::duration_cast<Clock::duration>(window) / 2),
      seed_(std::random_device{}() * 0x9e3779b97f4a7c15ULL ^ std::random_device{}()) {
    // A power of two lets a mask replace the modulo. For 1000 values the loop stops at 2048 slots.
    maxSlots_ = 1;
    while (maxSlots_ < perGeneration_ * 2) maxSlots_ *= 2;  // at most half full
    current_.assign(std::min(kFirstSlots, maxSlots_), 0);
    previous_.assign(std::min(kFirstSlots, maxSlots_), 0);
    currentSince_ = Clock::now();
}

// A GUID gives four full words and a 4-byte rest. Two GUIDs with the same key count as one value,
// so the later one would be refused.
std::uint64_t ReplayGuard::Key(std::string_view guid) const {
    // The 36 characters (lowercase, so one text per value) folded to 64 bits through a keyed
    // mix, eight at a time; 0 is the empty mark.
    std::uint64_t k = seed_;
    std::size_t at = 0;
    for (; at + 8 <= guid.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, guid.data() + at, 8);
        k = Mix(k ^ word);
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, guid.data() + at, guid.size() - at);
    k = Mix(k ^ rest ^ (static_cast<std::uint64_t>(guid.size()) << 56)) ^ seed_;
    return k == 0 ? 1 : k;
}

bool ReplayGuard::Contains(const std::vector<std::uint64_t>& table, std::uint64_t key) {
    const std::size_t mask = table.size() - 1;
    // The search ends because the tables stay at most half full, so a probe reaches a 0.
    for (std::size_t i = key & mask;; i = (i + 1) & mask) {
        if (table[i] == key) return true;
        if (table[i] == 0) return false;
    }
}

void ReplayGuard::Insert(std::vector<std::uint64_t>& table, std::uint64_t key) {
    const std::size_t mask = table.size() - 1;
    std::size_t i = key & mask;
    while (table[i] != 0) i = (i + 1) & mask;
    table[i] = key;
}

// Drops the older generation. With a 600-second window, a value added just before a rotation at
// 300 seconds stays in previous_ until the next rotation.
void ReplayGuard::Rotate(Clock::time_point now) {
    if (now - currentSince_ < span_) ++earlyRetirements_;
    previous_ = std::move(current_);
    current_.assign(std::min(kFirstSlots, maxSlots_), 0);
    currentCount_ = 0;
    currentSince_ = now;
}

void ReplayGuard::Grow() {
    std::vector<std::uint64_t> bigger(current_.size() * 2, 0);
    // Slots depend on the mask, so keys are inserted afresh instead of being copied by position.
    for (auto key : current_) {
        if (key != 0) Insert(bigger, key);
    }
    current_.swap(bigger);
}

bool ReplayGuard::FirstUse(std::string_view guid) {
    const std::uint64_t key = Key(guid);
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    if (now - currentSince_ >= span_ || currentCount_ >= perGeneration_) Rotate(now);
    if (Contains(current_, key) || Contains(previous_, key)) return false;
    // At 1024 slots the 513th key triggers growth, since 513 * 2 exceeds 1024. At maxSlots_ the
    // perGeneration_ limit keeps the table half empty instead.
    if ((currentCount_ + 1) * 2 > current_.size() && current_.size() < maxSlots_) Grow();
    Insert(current_, key);
    ++currentCount_;
    return true;
}

std::uint64_t ReplayGuard::EarlyRetirements() const {
    std::lock_guard lock(mutex_);
    return earlyRetirements_;
}

}  // namespace gameserver
