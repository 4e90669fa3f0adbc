/*
 * Turns url-encoded request bodies into key and value texts, parses bounded integers, shortens
 * UTF-8 text, and computes and compares the MD5 request check. Both ParseForm overloads and
 * UrlDecode rest on DecodeInto; the owning ParseForm runs the view form and then copies its
 * result. RequestCheck and CheckMatches hash the same joined text from SignedText, so they agree
 * on what a check covers. Nothing is kept between calls except the text buffer SignedText holds
 * per thread.
 */
#include "services/gameserver/Form.h"

#include <array>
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

namespace {
// Appends the decoding of text to out; false when an escape is malformed.
bool DecodeInto(std::string_view text, std::string* out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out->push_back(' ');
        } else if (c == '%') {
            // Two digits must follow the percent sign: for "%4" the size is 2 and i + 2 is 2, so
            // the text is refused before text[i + 2] is read.
            if (i + 2 >= text.size()) return false;
            int hi = HexValue(text[i + 1]);
            int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // "%2B" gives hi 2 and lo 11, so 2 * 16 + 11 = 43, which is "+". The byte is not
            // looked at again, so an encoded plus does not turn into a space.
            out->push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out->push_back(c);
        }
    }
    return true;
}

// The decoded text: the text itself when it holds nothing to decode, else a piece of `arena`
// (whose room was reserved, so earlier pieces stay where they are).
std::optional<std::string_view> Decoded(std::string_view text, bool mayHoldEscapes,
                                        std::string* arena) {
    bool plain = true;
    if (mayHoldEscapes) {
        for (char c : text) plain = plain && c != '%' && c != '+';
    }
    if (plain) return text;
    // Pieces follow one another in the arena, so the new one begins at its present size: with "ab"
    // already there, the view starts at offset 2.
    const std::size_t at = arena->size();
    if (!DecodeInto(text, arena)) return std::nullopt;
    return std::string_view(*arena).substr(at);
}
}  // namespace

std::optional<std::string> UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    if (!DecodeInto(text, &out)) return std::nullopt;
    return out;
}

bool ParseForm(std::string_view body, FormView* out) {
    out->fields.clear();
    out->decoded.clear();
    // Decoding never lengthens a text, so the arena never moves while views point into it.
    out->decoded.reserve(body.size());
    if (body.empty()) return true;
    // Most bodies hold nothing to decode; one look over the whole body tells.
    const bool escapes =
        body.find('%') != std::string_view::npos || body.find('+') != std::string_view::npos;
    std::size_t start = 0;
    // The bound is <= so that a trailing "&" is still noticed: in "a=1&" start becomes 4, the
    // size, and the empty last part fails for want of "=". Otherwise end is the size, start passes
    // it and the loop ends.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view part = body.substr(start, end - start);
        // Splitting comes before decoding, so "%3D" and "%26" cannot act as separators; "a=b=c"
        // gives the key "a" and the value "b=c".
        std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) return false;
        auto key = Decoded(part.substr(0, eq), escapes, &out->decoded);
        auto value = Decoded(part.substr(eq + 1), escapes, &out->decoded);
        if (!key || !value || key->empty()) return false;
        out->fields.emplace_back(*key, *value);
        start = end + 1;
    }
    return true;
}

std::optional<Fields> ParseForm(std::string_view body) {
    FormView view;
    if (!ParseForm(body, &view)) return std::nullopt;
    Fields fields;
    fields.reserve(view.fields.size());
    // The pairs point into body and view.decoded, so they must become owned strings before view
    // goes out of scope.
    for (const auto& [key, value] : view.fields) fields.emplace_back(key, value);
    return fields;
}

std::optional<std::int64_t> ParseInt(std::string_view text, std::int64_t lo, std::int64_t hi) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first byte that is no digit, so "12x" leaves ptr short of the end; a
    // number beyond 64 bits sets ec instead.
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
        // The lead byte gives the length; C0, C1 and anything above F4 cannot begin a character
        // and keep length 1.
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
                        // A broken sequence moves on by one byte only, so the bytes after it are
                        // judged afresh: E2 41 42 counts as three characters.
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

namespace {
// head + values + tail, in a buffer each thread keeps.
std::string_view SignedText(std::string_view head, const std::vector<std::string_view>& values,
                            std::string_view tail) {
    // The returned view points into this buffer and holds until the next SignedText call on the
    // same thread, so callers hash it at once.
    thread_local std::string text;
    text.assign(head);
    for (auto v : values) text += v;
    text += tail;
    return text;
}
}  // namespace

std::string RequestCheck(std::string_view head, const std::vector<std::string_view>& values,
                         std::string_view tail) {
    return engine::Md5Hex(SignedText(head, values, tail));
}

bool CheckMatches(std::string_view head, const std::vector<std::string_view>& values,
                  std::string_view tail, std::string_view check) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto digest = engine::Md5(SignedText(head, values, tail));
    if (!digest) return false;
    std::array<char, 32> hex{};
    for (std::size_t i = 0; i < digest->size(); ++i) {
        // The high half comes first, so 0xAF becomes "af". The digits are lower case and the
        // comparison is exact, so a check in capitals does not match.
        hex[2 * i] = kDigits[(*digest)[i] >> 4];
        hex[2 * i + 1] = kDigits[(*digest)[i] & 0x0f];
    }
    return SameText(std::string_view(hex.data(), hex.size()), check);
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Differences gather here without an early exit, so the time does not tell where the first one
    // lies.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

}  // namespace gameserver
