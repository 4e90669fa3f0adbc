// Reading a server's JSON settings file: the part the game server, the room server and the
// advert service share.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace services {

// config/NAME in the nearest folder above the executable that has one, so a checkout's build
// folder finds the repository's settings; else config/NAME under the working directory.
std::filesystem::path FindSettingsFile(const char* argv0, const std::string& name);

// The file as one JSON object, or nullopt with *why saying what is wrong with it.
std::optional<nlohmann::json> ReadSettingsObject(const std::filesystem::path& file,
                                                 std::string* why);

// Reads j[key] as "HOST:PORT" when the key is there. False (and *why) when it is malformed.
bool ReadHostPort(const nlohmann::json& j, const char* key, std::string* host, int* port,
                  std::string* why);

// Loads FILE into SETTINGS through `read(json, settings) -> std::string` (empty when content,
// else why not). Every failure, a value of the wrong type included, comes back in *error as
// "FILE: why" and gives nullopt.
template <class Settings, class Read>
std::optional<Settings> LoadSettingsFile(const std::filesystem::path& file, std::string* error,
                                         Read read) {
    std::string why;
    Settings s;
    if (auto j = ReadSettingsObject(file, &why)) {
        try {
            why = read(*j, s);
        } catch (const nlohmann::json::exception& e) {
            why = e.what();
        }
    }
    if (why.empty()) return s;
    if (error) *error = file.string() + ": " + why;
    return std::nullopt;
}

}  // namespace services
