#pragma once
// Base64 (RFC 4648, standard alphabet with padding), for binary data in a text form field.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string Base64Encode(std::string_view bytes);
// None for anything but well-formed padded base64 (no spaces, no line breaks).
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace engine
