#pragma once
// Wires a World for a real run of the game: the profile's stores in the data folder, the
// device's clock and language, HTTP, audio, and the settings file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/app/GameSettings.h"

namespace engine {
class World;
}

struct HostOptions {
    std::string dataDir;       // empty: the user's data folder
    std::string settingsPath;  // empty: the default settings file (FindSettingsFile)
    bool audio = true;
    bool network = true;
    std::optional<std::uint64_t> seed;  // the random source's seed; none: drawn from the OS
    double clockShiftDays = 0;          // the device clock moved by this many days (or part)
    std::string roomServer;             // "HOST:PORT" over the settings' room server; empty: theirs
};

// A --seed value: a whole decimal number; none for anything else.
std::optional<std::uint64_t> ParseSeed(const std::string& text);

// Where a settings file may be when none is named, in the order they are tried: beside the
// executable in a build tree (config/settings.json, copied there by the build), then the
// installed data folder (../share/zipfoot/settings.json from the executable, then
// zipfoot/settings.json under each of $XDG_DATA_DIRS, default /usr/local/share:/usr/share).
std::vector<std::filesystem::path> SettingsCandidates(const std::filesystem::path& exeDir,
                                                      const char* xdgDataDirs);
// The first candidate that exists for the running executable; none when there is none.
std::optional<std::filesystem::path> FindSettingsFile();

// The user's data folder: $XDG_DATA_HOME/zipfoot, else ~/.local/share/zipfoot.
std::string DefaultDataDir();

// Reads the settings (the named file, which must exist and parse, or the default file if one is
// found, or built-in defaults; the log says which), installs every service and seeds the random
// source (the seed is logged, so a race can be run again with --seed); false with a readable reason
// on failure.
bool SetUpGameWorld(engine::World& world, const HostOptions& options, GameSettings& settings,
                    std::string& error);

// Flushes both preference stores; called on a clean quit. False when something could not be
// written (the stores have said why on the warning channel).
bool SaveStores(engine::World& world);
