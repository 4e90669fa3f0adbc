/*
 * Reads and edits delimited text lists by position, and packs date-times into 64 bits. The table
 * functions work in two layers: they split on "/" to find a group, then hand that group to the
 * flat-list functions, which split on ",". No state is kept between calls, and a bad index gives
 * 0, an empty text or the unchanged input instead of an error.
 */
#include "game/profile/ProfileCodec.h"

#include <charconv>
#include <cstdio>

namespace profile {

// Yields one element more than there are separators: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty element. Keeping the empty ones holds positions steady and lets Join
// restore the exact text.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t p = text.find(sep, start);
        if (p == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, char sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back(sep);
        out += parts[i];
    }
    return out;
}

bool ParseInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    if (*b == '+') return false;
    auto [p, ec] = std::from_chars(b, e, out);
    // For "12x" parsing stops at the x, so the second test fails although out already holds 12.
    // Callers must go by the result, not by out.
    return ec == std::errc() && p == e;
}

int ElementInt(std::string_view list, std::size_t n, char sep) {
    auto parts = Split(list, sep);
    int v = 0;
    if (n >= parts.size() || !ParseInt(parts[n], v)) return 0;
    return v;
}

std::string ReplaceElement(std::string_view list, std::size_t n, std::string_view value, char sep) {
    auto parts = Split(list, sep);
    if (n >= parts.size()) return std::string(list);
    parts[n] = std::string(value);
    return Join(parts, sep);
}

std::string ReplaceElementInt(std::string_view list, std::size_t n, int value, char sep) {
    return ReplaceElement(list, n, std::to_string(value), sep);
}

int CountEqual(std::string_view list, std::string_view value, char sep) {
    int c = 0;
    // Compares text, not numbers, so "01" does not count as "1".
    for (auto& p : Split(list, sep)) c += p == value ? 1 : 0;
    return c;
}

bool IsIntList(std::string_view list, std::size_t count) {
    auto parts = Split(list, ',');
    if (parts.size() != count) return false;
    int v;
    for (auto& p : parts)
        if (!ParseInt(p, v)) return false;
    return true;
}

bool IsIntTable(std::string_view table, std::size_t groups, std::size_t perGroup) {
    auto gs = Split(table, '/');
    if (gs.size() != groups) return false;
    for (auto& g : gs)
        if (!IsIntList(g, perGroup)) return false;
    return true;
}

std::string GroupString(std::string_view table, std::size_t group) {
    auto gs = Split(table, '/');
    return group < gs.size() ? gs[group] : std::string();
}

int TableInt(std::string_view table, std::size_t group, std::size_t index) {
    // A missing group arrives as an empty text, whose single empty element does not parse, so the
    // result is 0.
    return ElementInt(GroupString(table, group), index, ',');
}

std::string ReplaceTableInt(std::string_view table, std::size_t group, std::size_t index,
                            int value) {
    auto gs = Split(table, '/');
    if (group >= gs.size()) return std::string(table);
    gs[group] = ReplaceElementInt(gs[group], index, value, ',');
    return Join(gs, '/');
}

std::string FormatChannel(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    return buf;
}

namespace {
constexpr std::uint64_t kLocalMask = 0x8000000000000000ull;
constexpr std::uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;
}  // namespace

std::int64_t EncodeLocalBinary(std::int64_t utcTicks) {
    // The mask clears bits 62 and 63 before bit 63 is set, so 5 becomes 0x8000000000000005, a
    // negative number once signed.
    std::uint64_t v = (static_cast<std::uint64_t>(utcTicks) & kTicksMask) | kLocalMask;
    return static_cast<std::int64_t>(v);
}

bool DecodeLocalBinary(std::int64_t binary, std::int64_t& utcTicks) {
    std::uint64_t v = static_cast<std::uint64_t>(binary);
    if ((v & kLocalMask) == 0 || (v & 0x4000000000000000ull) != 0) return false;
    utcTicks = static_cast<std::int64_t>(v & kTicksMask);
    return true;
}

}  // namespace profile
