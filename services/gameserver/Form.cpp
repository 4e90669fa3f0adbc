#include "services/gameserver/Form.h"

#include <charconv>

#include "engine/Crypto.h"

namespace gameserver {

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::string> UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = HexValue(text[i + 1]);
            int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<Fields> ParseForm(std::string_view body) {
    Fields fields;
    if (body.empty()) return fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view part = body.substr(start, end - start);
        std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        auto key = UrlDecode(part.substr(0, eq));
        auto value = UrlDecode(part.substr(eq + 1));
        if (!key || !value || key->empty()) return std::nullopt;
        fields.emplace_back(std::move(*key), std::move(*value));
        start = end + 1;
    }
    return fields;
}

std::optional<std::int64_t> ParseInt(std::string_view text, std::int64_t lo, std::int64_t hi) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    if (value < lo || value > hi) return std::nullopt;
    return value;
}

std::string TruncateUtf8(std::string_view text, std::size_t maxChars) {
    std::size_t i = 0;
    std::size_t chars = 0;
    while (i < text.size() && chars < maxChars) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            len = 4;
        } else if (lead >= 0xE0) {
            len = lead <= 0xEF ? 3 : 1;
        } else if (lead >= 0xC2) {
            len = 2;
        }
        if (len > 1) {
            if (i + len > text.size()) {
                len = 1;
            } else {
                for (std::size_t k = 1; k < len; ++k) {
                    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                        len = 1;
                        break;
                    }
                }
            }
        }
        i += len;
        ++chars;
    }
    return std::string(text.substr(0, i));
}

std::string RequestCheck(std::string_view head, const std::vector<std::string_view>& values,
                         std::string_view tail) {
    std::string text(head);
    for (auto v : values) text += v;
    text += tail;
    return engine::Md5Hex(text);
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

}  // namespace gameserver
