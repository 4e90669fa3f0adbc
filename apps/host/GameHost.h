#pragma once
// Wires a World for a real run of the game: the profile's stores in the data folder, the
// device's clock and language, HTTP, audio, and the settings file.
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
};

// The user's data folder: $XDG_DATA_HOME/zipfoot, else ~/.local/share/zipfoot.
std::string DefaultDataDir();

// Reads the settings and installs every service; false with a readable reason on failure.
bool SetUpGameWorld(engine::World& world, const HostOptions& options, GameSettings& settings,
                    std::string& error);

// Flushes both preference stores; called on a clean quit.
void SaveStores(engine::World& world);
