/*
 * Wraps OpenSSL and libuuid for hex text, MD5, random bytes, GUIDs and AES-256-GCM. A failed
 * digest, seal or open comes back as an empty result, and failed random bytes as false, so callers
 * must check. AesGcmSeal and AesGcmOpen are a pair: they share the nonce, ciphertext, tag layout,
 * and opening needs the same key and aad that sealed the data.
 */
#include "engine/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <uuid/uuid.h>

#include <memory>

namespace engine {

std::string HexEncode(const std::uint8_t* data, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        // The high four bits come first, so 0x2f gives "2f".
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 0x0f];
    }
    return out;
}

std::optional<Md5Digest> Md5(std::string_view text) {
    // The method is looked up once and each thread keeps its context: looking both up on every
    // call costs three times the digest itself (the game server checks every request).
    static EVP_MD* const method = EVP_MD_fetch(nullptr, "MD5", nullptr);
    thread_local std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                                 &EVP_MD_CTX_free);
    Md5Digest digest{};
    unsigned int len = 0;
    // The init call starts the reused context afresh, so an earlier call, even one that failed
    // halfway, leaves nothing in this digest.
    if (!method || !context || EVP_DigestInit_ex2(context.get(), method, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &len) != 1 || len != digest.size()) {
        return std::nullopt;
    }
    return digest;
}

std::string Md5Hex(std::string_view text) {
    const auto digest = Md5(text);
    return digest ? HexEncode(digest->data(), digest->size()) : std::string();
}

bool RandomBytes(std::uint8_t* out, std::size_t n) {
    return RAND_bytes(out, static_cast<int>(n)) == 1;
}

std::string NewGuid() {
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters and the terminating zero.
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

namespace {
// Both lengths are part of the sealed format: changing either makes data sealed earlier
// unreadable.
constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
}  // namespace

Bytes AesGcmSeal(const AesKey& key, std::string_view plain, std::string_view aad) {
    // GCM ciphertext is as long as the plaintext, so the size is known up front: 5 bytes of text
    // seal to 12 + 5 + 16 = 33.
    Bytes out(kNonce + plain.size() + kTag);
    // Each call needs a fresh nonce, since repeating one under the same key breaks GCM's secrecy
    // and authentication. It is stored in front for AesGcmOpen to read.
    if (!RandomBytes(out.data(), kNonce)) return {};
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) != 1)
        return {};
    // A null output pointer marks the input as aad, which has to go in before any plaintext.
    if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                                          reinterpret_cast<const unsigned char*>(aad.data()),
                                          static_cast<int>(aad.size())) != 1)
        return {};
    if (EVP_EncryptUpdate(ctx.get(), out.data() + kNonce, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
        return {};
    int tail = 0;
    // Finishing adds no bytes in GCM but completes the tag, so the tag can only be fetched after
    // it.
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonce + len, &tail) != 1) return {};
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag,
                            out.data() + kNonce + plain.size()) != 1)
        return {};
    return out;
}

std::optional<std::string> AesGcmOpen(const AesKey& key, const Bytes& sealed,
                                      std::string_view aad) {
    // Sealed empty text is exactly 28 bytes. Anything shorter would make the unsigned subtraction
    // below wrap.
    if (sealed.size() < kNonce + kTag) return std::nullopt;
    const std::size_t n = sealed.size() - kNonce - kTag;
    std::string plain(n, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()) != 1)
        return std::nullopt;
    if (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                                          reinterpret_cast<const unsigned char*>(aad.data()),
                                          static_cast<int>(aad.size())) != 1)
        return std::nullopt;
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                          sealed.data() + kNonce, static_cast<int>(n)) != 1)
        return std::nullopt;
    Bytes tag(sealed.end() - kTag, sealed.end());
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1)
        return std::nullopt;
    int tail = 0;
    // This step compares the tag. Until it succeeds the decrypted text is unverified, so plain is
    // returned only afterwards.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len,
                            &tail) != 1)
        return std::nullopt;
    return plain;
}

}  // namespace engine
