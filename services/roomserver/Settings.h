#pragma once
// The room server's settings file (config/roomserver.json).
#include <filesystem>
#include <optional>
#include <string>

#include "services/roomserver/RoomServer.h"

namespace roomserver {

// Reads a settings file; keys left out keep their defaults. Empty with a reason on failure
// (unreadable, not JSON, a value of the wrong type or out of range).
std::optional<RoomServerSettings> LoadRoomServerSettings(const std::filesystem::path& file,
                                                         std::string* error);
// Every value in range; the reason of the first that is not.
bool CheckRoomServerSettings(const RoomServerSettings& s, std::string* error);

}  // namespace roomserver
