#pragma once
// The text of a JSON reply. Names are stored as given, so they may hold bytes that are not UTF-8;
// JSON cannot carry those, and one such name must not break every list it appears in, so they
// are replaced. Most replies are a flat object of whole numbers ({"errcd":0,"userrank":12}):
// those are written directly, byte for byte as the general writer would, at a fraction of its
// cost.
#include <nlohmann/json.hpp>
#include <string>

namespace gameserver {

std::string JsonText(const nlohmann::json& j);

}  // namespace gameserver
