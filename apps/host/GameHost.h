#pragma once
// Wires a World for a real run of the game: the profile's stores in the data folder, the
// device's clock and language, HTTP, audio, and the settings file.
#include <cstdint>
#include <optional>
#include <string>

#include "game/app/GameSettings.h"

namespace engine {
class World;
}

struct HostOptions {
    std::string dataDir;       // empty: the user's data folder
    std::string settingsPath;  // empty: built-in defaults
    bool audio = true;
    bool network = true;
    std::optional<std::uint64_t> seed;  // the random source's seed; none: drawn from the OS
    std::string roomServer;             // "HOST:PORT" over the settings' room server; empty: theirs
};

// A --seed value: a whole decimal number; none for anything else.
std::optional<std::uint64_t> ParseSeed(const std::string& text);

// The user's data folder: $XDG_DATA_HOME/zipfoot, else ~/.local/share/zipfoot.
std::string DefaultDataDir();

// Reads the settings, installs every service and seeds the random source (the seed is logged, so
// a race can be run again with --seed); false with a readable reason on failure.
bool SetUpGameWorld(engine::World& world, const HostOptions& options, GameSettings& settings,
                    std::string& error);

// Flushes both preference stores; called on a clean quit.
void SaveStores(engine::World& world);
