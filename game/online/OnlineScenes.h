#pragma once
// The online scenes: "LobbyScene" (connection and matchmaking) and "RoomScene" (the race).
namespace engine {
class World;
}

#include <string>

// roomServer: the room service's address ("HOST:PORT") from the settings.
void RegisterOnlineScenes(engine::World& w, const std::string& roomServer);
// The networked runner templates "NetCharacter/Character0" to "…7" (a room's objects are built
// from them on every game).
void RegisterNetCharacterTemplates(engine::World& w);
