// The game's own page on its server: where the settings screen's store button and the share
// text's link send a player.
#pragma once

#include <string_view>

namespace gameserver {

inline constexpr std::string_view kStorePagePath = "/store/zipfoot";

// The page, in both languages.
std::string_view StorePageHtml();

}  // namespace gameserver
