/*
 * Compares dotted version texts number by number, so that 13.10 ranks above 13.9, which a plain
 * text comparison would reverse.
 */
#include "game/ads/IOSVersion.h"

#include <string>
#include <vector>

namespace {
std::vector<long long> Parts(std::string_view text) {
    std::vector<long long> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t dot = text.find('.', begin);
        const std::string_view piece = text.substr(
            begin, dot == std::string_view::npos ? std::string_view::npos : dot - begin);
        long long value = 0;
        // Twelve digits fit easily in a long long, so the sum below cannot overflow; a longer
        // piece counts as 0.
        bool digits = !piece.empty() && piece.size() <= 12;
        for (char c : piece) digits = digits && c >= '0' && c <= '9';
        if (digits)
            for (char c : piece) value = value * 10 + (c - '0');
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        begin = dot + 1;
    }
    return parts;
}
}  // namespace

int CompareVersionText(std::string_view a, std::string_view b) {
    const std::vector<long long> pa = Parts(a), pb = Parts(b);
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    // With equal leading parts the count decides: "13.1" is earlier than "13.1.0".
    if (pa.size() == pb.size()) return 0;
    return pa.size() < pb.size() ? -1 : 1;
}

bool IsIOSVersionOrLater(std::string_view osText, std::string_view target) {
    std::string version(osText);
    // "iOS 13.1.2" becomes "13.1.2", which passes a target of "13.1" by its extra part.
    for (std::size_t at; (at = version.find("iOS ")) != std::string::npos;) version.erase(at, 4);
    return CompareVersionText(version, target) >= 0;
}
