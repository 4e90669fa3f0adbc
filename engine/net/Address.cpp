/*
 * Splits an address at its last colon, writing host and port only after every check has passed, so
 * a failed call leaves both untouched.
 */
#include "engine/net/Address.h"

#include <charconv>

namespace engine {

bool ParseHostPort(const std::string& text, std::string* host, int* port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    int p = -1;
    const char* b = text.data() + colon + 1;
    const char* e = text.data() + text.size();
    auto [end, ec] = std::from_chars(b, e, p);
    // Parsing stops at the first non-digit, so "80x" fails on end != e, and an empty port fails on
    // ec.
    if (ec != std::errc() || end != e || p < 0 || p > 65535) return false;
    *host = text.substr(0, colon);
    *port = p;
    return true;
}

}  // namespace engine
