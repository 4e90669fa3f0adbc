/*
 * Writes a flat object of whole numbers directly and leaves other values to the nlohmann writer.
 * The direct writer gives up at the first key or value it cannot copy unchanged, and its partial
 * text is then dropped.
 */
#include "services/gameserver/JsonText.h"

#include <charconv>
#include <cstdint>

namespace gameserver {

namespace {

bool PlainKey(const std::string& key) {
    for (char c : key) {
        auto u = static_cast<unsigned char>(c);
        // A quote, a backslash or a control byte would need escaping; bytes from 0x7f up are left
        // to the general writer.
        if (c == '"' || c == '\\' || u < 0x20 || u >= 0x7f) return false;
    }
    return true;
}

// False (out unspecified) for anything but an object of whole numbers under plain keys.
bool FlatText(const nlohmann::json& j, std::string* out) {
    if (!j.is_object()) return false;
    out->clear();
    out->push_back('{');
    for (const auto& [key, v] : j.get_ref<const nlohmann::json::object_t&>()) {
        if (!v.is_number_integer() || !PlainKey(key)) return false;
        if (out->size() > 1) out->push_back(',');
        out->push_back('"');
        out->append(key);
        out->append("\":");
        // The longest 64-bit values take 20 characters, such as -9223372036854775808, so 24 are
        // enough.
        char digits[24];
        auto [end, ec] = v.is_number_unsigned()
                             ? std::to_chars(digits, digits + sizeof digits, v.get<std::uint64_t>())
                             : std::to_chars(digits, digits + sizeof digits, v.get<std::int64_t>());
        if (ec != std::errc()) return false;
        out->append(digits, end);
    }
    out->push_back('}');
    return true;
}

}  // namespace

std::string JsonText(const nlohmann::json& j) {
    std::string out;
    if (FlatText(j, &out)) return out;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace gameserver
