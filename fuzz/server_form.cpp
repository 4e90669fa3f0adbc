// The game server's request-body decoding and strict number and name parsing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/gameserver/Form.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto fields = gameserver::ParseForm(text)) {
        // Decoding only shrinks: %41 is three bytes in and one out, so no pair can be longer than
        // the body.
        for (const auto& [key, value] : *fields) Check(key.size() + value.size() <= size);
    }
    if (auto decoded = gameserver::UrlDecode(text)) Check(decoded->size() <= size);
    // Both ends of the range are accepted values.
    if (auto v = gameserver::ParseInt(text, -1000, 1000)) Check(*v >= -1000 && *v <= 1000);
    if (auto v = gameserver::ParseInt(text, 0, INT64_MAX)) Check(*v >= 0);
    const std::string cut = gameserver::TruncateUtf8(text, 32);
    // The cut must be a prefix of the input: shortening may drop bytes from the end but not change
    // those it keeps.
    Check(cut.size() <= size && text.substr(0, cut.size()) == cut);
    Check(gameserver::SameText(text, text));
    return 0;
}
