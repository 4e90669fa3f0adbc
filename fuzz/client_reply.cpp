// The game's reading of a game server reply: any body fills the record or is refused, never
// crashes.
#include <cstdint>
#include <string>

#include "game/server/WebRequestData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WebRequestData record;
    (void)record.FromJson(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
