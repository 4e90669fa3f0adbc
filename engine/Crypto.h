#pragma once
// Digests, authenticated encryption and random bytes (OpenSSL behind this header).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using Bytes = std::vector<std::uint8_t>;
using AesKey = std::array<std::uint8_t, 32>;

using Md5Digest = std::array<std::uint8_t, 16>;
// MD5 of the bytes of `text`: the 16 bytes (none when the digest failed), or as 32 lowercase
// hexadecimal digits (empty when it failed).
std::optional<Md5Digest> Md5(std::string_view text);
std::string Md5Hex(std::string_view text);

// Cryptographically strong random bytes. Returns false when the system source failed.
bool RandomBytes(std::uint8_t* out, std::size_t n);

// A random version-4 GUID in its 36-character lowercase hyphenated form (8-4-4-4-12).
std::string NewGuid();

// AES-256-GCM. The sealed form is nonce (12 bytes) + ciphertext + tag (16 bytes).
// `aad` is authenticated but not encrypted (we bind each value to its key name).
Bytes AesGcmSeal(const AesKey& key, std::string_view plain, std::string_view aad);
// Empty optional when the data is too short, was tampered with or the key is wrong.
std::optional<std::string> AesGcmOpen(const AesKey& key, const Bytes& sealed, std::string_view aad);

std::string HexEncode(const std::uint8_t* data, std::size_t n);

}  // namespace engine
