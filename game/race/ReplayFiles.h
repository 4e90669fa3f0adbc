#pragma once
// Where the game keeps its race replays (the engine's file store, a folder beside the profile's
// stores): the last race until the next one, the best race of each level (the ghost) and the
// race of the best time (what the ranking server is shown).
#include <optional>
#include <string>

#include "game/race/RaceReplay.h"

namespace engine {
class FileStore;
}

namespace replay_files {

inline constexpr const char* kLastRace = "last-race.zfr";
inline constexpr const char* kBestTime = "best-time.zfr";
std::string BestOfLevel(int level);

// Keeps a finished race: always as the last race, as the level's best when it beats the one
// kept (or none is), and as the best time's race when the result made it the new best time.
// False when a file could not be written.
bool KeepRace(engine::FileStore& files, const RaceReplay& replay, bool newBestTime);

// A kept replay that reads back as this game's; none otherwise (error says why, when given).
std::optional<RaceReplay> Load(engine::FileStore& files, const std::string& name,
                               std::string* error = nullptr);

}  // namespace replay_files
