#pragma once
// Request-body decoding and the small strict parsers every endpoint shares.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gameserver {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Decodes an application/x-www-form-urlencoded body, keeping field order. Empty when the body is
// malformed (a bad %-escape or a field without "=").
std::optional<Fields> ParseForm(std::string_view body);

// The same decoding without copies: each text points into the body, or into `decoded` when it
// held escapes. Kept from request to request, it allocates nothing once warm.
struct FormView {
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    std::string decoded;
};
// False when the body is malformed; `out` then holds nothing of use.
bool ParseForm(std::string_view body, FormView* out);

// Percent-decoding with "+" as a space; empty when an escape is malformed.
std::optional<std::string> UrlDecode(std::string_view text);

// The whole text must be a decimal integer within [lo, hi]: no spaces, no "+", no trailing bytes.
std::optional<std::int64_t> ParseInt(std::string_view text, std::int64_t lo, std::int64_t hi);

// At most maxChars UTF-8 characters; a cut never splits a character. Bytes that are not valid
// UTF-8 count as one character each, so any input is bounded.
std::string TruncateUtf8(std::string_view text, std::size_t maxChars);

// The request check: MD5 hex of head + the values in order + tail.
std::string RequestCheck(std::string_view head, const std::vector<std::string_view>& values,
                         std::string_view tail);
// Whether `check` is the request check of these values, compared in equal time.
bool CheckMatches(std::string_view head, const std::vector<std::string_view>& values,
                  std::string_view tail, std::string_view check);

// Equal-time comparison so a forged check cannot be guessed digit by digit from timings.
bool SameText(std::string_view a, std::string_view b);

}  // namespace gameserver
