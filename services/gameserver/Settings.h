#pragma once
// The game server's own settings file (config/gameserver.json). The two check texts must equal
// the game's; they live only in settings files, never in source.
#include <filesystem>
#include <optional>
#include <string>

namespace gameserver {

struct ServerSettings {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8780;
    std::string checkHead;
    std::string checkTail;
    std::filesystem::path dataDir;     // where the database lives
    std::filesystem::path adorderDir;  // folder of configuration files served under ap/adorder/
    int threads = 16;                  // worker threads; each keep-alive connection holds one
    int keepAliveSec = 5;
    bool logRequests = true;
};

// Reads a settings file. Relative folders are taken relative to the file's own folder, so a
// checkout works from any working directory. Empty with a reason on failure.
std::optional<ServerSettings> LoadServerSettings(const std::filesystem::path& file,
                                                 std::string* error);

// "HOST:PORT" (port 0 = any free port). False when malformed.
bool ParseListen(const std::string& text, std::string* host, int* port);

}  // namespace gameserver
